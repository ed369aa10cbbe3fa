// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes of a file into text and back: UTF-8 with or without a BOM, UTF-16 with a BOM, and
// GB18030 (a superset of GBK, what a Chinese Excel saves) for anything that is not valid UTF-8.
#pragma once

#include <QByteArray>
#include <QString>

namespace formats {

enum class Encoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Gb18030 };

struct Text {
    QString text;
    Encoding encoding = Encoding::Utf8;
    QString error; // empty when the bytes were text
    int line = 0;  // the line of the error, when there is one
};

Text decode(const QByteArray& bytes);

// UTF-8 with a BOM (so Excel reads it as UTF-8), or GB18030, which writes every GBK character as
// GBK does and the characters outside GBK in its own four-byte form, so nothing is lost.
enum class Output { Utf8Bom, Utf8, Gb18030 };
QByteArray encode(const QString& text, Output output);

} // namespace formats
