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

// decode() a piece at a time, for a file never held whole. The encoding is chosen from what
// Sniff saw of the file (all of it, or its start when it can be read only once); then Decoder
// takes the pieces in order and gives their text as UTF-8, or stops at the first fault with
// decode()'s message and line.
class Sniff {
public:
    void feed(QByteArrayView piece, bool last);
    // `skip`: the bytes of BOM the text starts after. `head` holds the file's first bytes (its BOM).
    Encoding choose(QByteArrayView head, std::optional<Encoding> asked, qsizetype* skip) const;

private:
    friend class Decoder;
    QByteArray carryUtf8_, carryGb_;
    qsizetype lines_ = 0;
    int firstInvalidUtf8Line_ = 0;
    bool utf8_ = true, gbValid_ = true;
    qsizetype common_ = 0, rare_ = 0;
};

class Decoder {
public:
    // `asked` as given to decode(); `sniff` what was seen of the file for the choice.
    Decoder(Encoding encoding, bool asked, const Sniff& sniff);
    // Appends the piece's text to `utf8`; false once a fault is found (the text so far is to be
    // dropped).
    bool feed(QByteArrayView piece, bool last, QByteArray& utf8);
    const QString& error() const { return error_; }
    int line() const { return line_; }
    bool encodingUnknown() const { return unknown_; }

private:
    bool fail(int line, const QString& why);
    Encoding encoding_;
    QByteArray carry_;
    qsizetype lines_ = 0;
    QString error_;
    int line_ = 0;
    bool unknown_ = false;
};

// The names a user gives: utf-8, gb18030 (gbk too), utf-16, latin1; and the name said back.
std::optional<Encoding> encodingNamed(const QString& name);
QString encodingName(Encoding encoding);

// UTF-8 with a BOM (so Excel reads it as UTF-8), or GB18030, which writes every GBK character as
// GBK does and the characters outside GBK in its own four-byte form, so nothing is lost.
enum class Output { Utf8Bom, Utf8, Gb18030 };
QByteArray encode(const QString& text, Output output);

} // namespace formats
