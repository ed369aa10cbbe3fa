// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: a file handed to import, read as detected and as every format named.
#include "formats/formats.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    formats::detect(bytes);
    formats::read(bytes);
    for (const formats::Format f :
         {formats::Format::Csv, formats::Format::KeepassxcCsv, formats::Format::KeepassXml, formats::Format::BitwardenCsv,
          formats::Format::BitwardenJson, formats::Format::ChromeCsv, formats::Format::FirefoxCsv, formats::Format::Json})
        formats::read(bytes, f);
    return 0;
}
