// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes of a file into text and back: UTF-8 with or without a BOM, UTF-16 with a BOM, and
// GB18030 (a superset of GBK, what a Chinese Excel saves) for a file that is not valid UTF-8 and
// reads as Chinese text in GB18030. Anything else is refused rather than guessed; a file in
// another encoding is read when its encoding is named (Latin-1 among them).
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace formats {

enum class Encoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Gb18030, Latin1 };

struct Text {
    QString text;
    Encoding encoding = Encoding::Utf8;
    QString error; // empty when the bytes were text
    int line = 0;  // the line of the error, when there is one
    // The error is that no encoding fits the bytes as given: naming one would read them.
    bool encodingUnknown = false;
};

// `asked`: the encoding the user named (a BOM that agrees with it is skipped; UTF-16 without a
// BOM is little-endian); none: told from the BOM, else UTF-8, else GB18030 when plausible.
// Every byte is read exactly or the whole file is refused, naming the line.
Text decode(const QByteArray& bytes, std::optional<Encoding> asked = std::nullopt);

// The names a user gives: utf-8, gb18030 (gbk too), utf-16, latin1; and the name said back.
std::optional<Encoding> encodingNamed(const QString& name);
QString encodingName(Encoding encoding);

// UTF-8 with a BOM (so Excel reads it as UTF-8), or GB18030, which writes every GBK character as
// GBK does and the characters outside GBK in its own four-byte form, so nothing is lost.
enum class Output { Utf8Bom, Utf8, Gb18030 };
QByteArray encode(const QString& text, Output output);

} // namespace formats
