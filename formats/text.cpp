// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/text.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>

namespace formats {

namespace {

bool startsWith(QByteArrayView b, const char* prefix, qsizetype n)
{
    // Checks the length first, so a prefix longer than the data (an empty file included) is never
    // compared past its end.
    return b.size() >= n && std::equal(prefix, prefix + n, b.data());
}

QString tr(const char* text)
{
    return QCoreApplication::translate("formats", text);
}

int lineAt(QByteArrayView bytes, qsizetype offset)
{
    return int(bytes.first(offset).count('\n')) + 1;
}

// The offset of the first byte that does not belong to well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF), or -1.
qsizetype firstInvalidUtf8(QByteArrayView b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // `more` counts the continuation bytes that the lead byte promises. Lead bytes 0x80 to
        // 0xC1 and 0xF5 and up match no branch and are refused at once.
        int more = 0;
        unsigned low = 0x80, high = 0xBF; // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            // A lead of 0xE0 raises the second byte's floor to rule out overlong three-byte forms.
            // A lead of 0xED lowers its ceiling to rule out surrogates.
            if (c == 0xE0)
                low = 0xA0;
            if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            // A lead of 0xF0 rules out overlong four-byte forms, and 0xF4 rules out anything past
            // U+10FFFF.
            if (c == 0xF0)
                low = 0x90;
            if (c == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        // A sequence cut by the end of `b` is reported at its lead byte. Example: n = 5 and lead
        // 0xE4 at i = 3 give 3 + 2 >= 5, so 3 is returned, and a caller can see the fault lies
        // within the last three bytes.
        if (i + more >= n || p[i + 1] < low || p[i + 1] > high)
            return i;
        // Bytes after the second need only be plain continuation bytes; only the second byte's
        // range depends on the lead.
        for (int k = 2; k <= more; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return i;
        i += more + 1;
    }
    return -1;
}

qsizetype firstLoneSurrogate(const QString& text)
{
    // A high surrogate followed by a low one is a pair, and both are stepped over. Any other
    // surrogate is lone and its index is returned, including a high one as the last unit.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return i;
    }
    return -1;
}

// GB18030's byte structure, and how much of it is the GB2312 area (both bytes 0xA1 and up) where
// nearly every character of ordinary Chinese text lies. Latin-1 text read as GB18030 gives pairs
// of an accented letter and an ASCII letter, rare characters outside that area.
struct Gb18030Scan {
    // The offset of the first byte that fits no GB18030 form, or -1. The scan stops there.
    qsizetype firstInvalid = -1;
    qsizetype firstRare = -1;
    // `common` counts two-byte characters in the area and every four-byte character; `rare` counts
    // the other two-byte characters.
    qsizetype common = 0, rare = 0;
    // Text that is ASCII only has common == 0, so it is never plausible.
    bool plausible() const { return firstInvalid < 0 && common > 0 && rare <= common; }
};

Gb18030Scan scanGb18030(QByteArrayView b)
{
    Gb18030Scan s;
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    const qsizetype n = b.size();
    // A byte below 0x80 is one character. A lead followed by a digit starts a four-byte form:
    // lead, digit, lead, digit. A lead followed by 0x40 to 0x7E or 0x80 to 0xFE is a two-byte
    // character.
    const auto lead = [](unsigned c) { return c >= 0x81 && c <= 0xFE; };
    const auto digit = [](unsigned c) { return c >= 0x30 && c <= 0x39; };
    for (qsizetype i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
        } else if (!lead(c) || i + 1 >= n) {
            s.firstInvalid = i;
            return s;
        } else if (digit(p[i + 1])) {
            // Example: 81 30 81 30 is one four-byte character, while 81 30 41 is a fault at the
            // 0x81, since the third byte is no lead.
            if (i + 3 >= n || !lead(p[i + 2]) || !digit(p[i + 3])) {
                s.firstInvalid = i;
                return s;
            }
            ++s.common;
            i += 4;
        } else if ((p[i + 1] >= 0x40 && p[i + 1] <= 0x7E) || (p[i + 1] >= 0x80 && p[i + 1] <= 0xFE)) {
            // Example: Latin-1 'ü' (0xFC) followed by 'l' (0x6C) pairs as one two-byte character
            // whose second byte is below 0xA1, so it counts as rare.
            if (c >= 0xA1 && p[i + 1] >= 0xA1) {
                ++s.common;
            } else {
                if (s.rare++ == 0)
                    s.firstRare = i;
            }
            i += 2;
        } else {
            s.firstInvalid = i;
            return s;
        }
    }
    return s;
}

// The encoding a BOM at the start names, and the BOM's length; nullopt without one.
std::optional<Encoding> bomOf(QByteArrayView b, qsizetype* size)
{
    // *size is set to 2 once for both UTF-16 tests, then back to 0 when no BOM matches.
    if (startsWith(b, "\xEF\xBB\xBF", 3)) {
        *size = 3;
        return Encoding::Utf8Bom;
    }
    *size = 2;
    if (startsWith(b, "\xFF\xFE", 2))
        return Encoding::Utf16LE;
    if (startsWith(b, "\xFE\xFF", 2))
        return Encoding::Utf16BE;
    *size = 0;
    return std::nullopt;
}

QString notText()
{
    return tr("the file is not text (it holds a NUL character)");
}

// The piece with the bytes held back from the one before.
QByteArray joined(const QByteArray& carry, QByteArrayView piece)
{
    QByteArray data;
    data.reserve(carry.size() + piece.size());
    data.append(carry);
    data.append(piece);
    return data;
}

} // namespace

// Runs two checks over each piece, each with its own carry. One asks whether every byte so far is
// UTF-8. The other asks whether the bytes read as GB18030, and adds up the common and rare counts
// for Decoder's test. A check that fails is never run again.
void Sniff::feed(QByteArrayView piece, bool last)
{
    if (utf8_) {
        const QByteArray data = joined(carryUtf8_, piece);
        const qsizetype bad = firstInvalidUtf8(data);
        carryUtf8_.clear();
        if (bad < 0) {
            // Lines are counted only while the data is still UTF-8, so firstInvalidUtf8Line_ is
            // the line of the first fault in the file.
            lines_ += data.count('\n');
        } else if (!last && bad >= data.size() - 3) {
            // A character cut by the piece's end: decided with the next piece.
            carryUtf8_ = data.sliced(bad);
            // Only the lines before the held-back bytes are counted. Example: with 10 bytes and a
            // cut lead at 8, bytes 8 and 9 are carried.
            lines_ += QByteArrayView(data).first(bad).count('\n');
        } else {
            // A fault away from the end, or any fault in the last piece, settles that the file is
            // not UTF-8. Its line is kept for Decoder's message.
            utf8_ = false;
            firstInvalidUtf8Line_ = int(lines_) + lineAt(data, bad);
        }
    }
    if (gbValid_) {
        const QByteArray data = joined(carryGb_, piece);
        const Gb18030Scan scan = scanGb18030(data);
        // The scan stops at a cut character, so carried bytes are counted only when the next piece
        // rescans them.
        common_ += scan.common;
        rare_ += scan.rare;
        carryGb_.clear();
        if (scan.firstInvalid >= 0) {
            // A fault within the last three bytes of a piece that is not the last may be a cut
            // four-byte character, so it is carried rather than refused.
            if (!last && scan.firstInvalid >= data.size() - 3)
                carryGb_ = data.sliced(scan.firstInvalid);
            else
                gbValid_ = false;
        }
    }
}

// Without `asked`, a BOM decides; otherwise the UTF-8 check does. GB18030 is returned even when it
// is implausible, and Decoder's constructor refuses it. With `asked`, a BOM is skipped only when
// it agrees; a disagreeing BOM stays in the bytes to be decoded.
Encoding Sniff::choose(QByteArrayView head, std::optional<Encoding> asked, qsizetype* skip) const
{
    *skip = 0;
    qsizetype bomSize = 0;
    const std::optional<Encoding> bom = bomOf(head, &bomSize);
    if (!asked) {
        if (bom) {
            *skip = bomSize;
            return *bom;
        }
        return utf8_ ? Encoding::Utf8 : Encoding::Gb18030;
    }
    switch (*asked) {
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        // A UTF-8 request over a UTF-8 BOM becomes Utf8Bom, which only changes Decoder's failure
        // message.
        if (bom == Encoding::Utf8Bom) {
            *skip = bomSize;
            return Encoding::Utf8Bom;
        }
        return Encoding::Utf8;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        // Example: asked Utf16LE with a head of FE FF gives Utf16BE and skip 2, because the BOM's
        // byte order wins.
        if (bom == Encoding::Utf16LE || bom == Encoding::Utf16BE) {
            *skip = bomSize;
            return *bom;
        }
        return *asked;
    case Encoding::Gb18030:
        // Only an explicit GB18030 request skips these four bytes; no other case sets skip to 4.
        if (startsWith(head, "\x84\x31\x95\x33", 4))
            *skip = 4;
        return Encoding::Gb18030;
    case Encoding::Latin1:
        return Encoding::Latin1;
    }
    return *asked;
}

Decoder::Decoder(Encoding encoding, bool asked, const Sniff& sniff) : encoding_(encoding)
{
    // The whole-file counts get the same test as Gb18030Scan::plausible.
    if (encoding == Encoding::Gb18030 && !asked
        && !(sniff.gbValid_ && sniff.common_ > 0 && sniff.rare_ <= sniff.common_)) {
        // Neither UTF-8 nor Chinese text: Latin-1 would come out as rare characters (müller as
        // m黮ler), so the user is asked to name the encoding instead. A NUL says more: no text.
        fail(std::max(sniff.firstInvalidUtf8Line_, 1), tr("the file is neither UTF-8 nor GB18030 (GBK) text"));
        // This is set after fail(), because fail() clears it. Set here, it lets a NUL that feed()
        // finds later replace this message.
        unknown_ = true;
    }
}

bool Decoder::fail(int line, const QString& why)
{
    // Keeps the first fault, except that an encoding-unknown message gives way to the next one. It
    // always returns false, so callers can return it directly.
    if (error_.isEmpty() || unknown_) {
        error_ = why;
        line_ = line;
        unknown_ = false;
    }
    return false;
}

bool Decoder::feed(QByteArrayView piece, bool last, QByteArray& utf8)
{
    // After a real fault, any further pieces are ignored.
    if (!error_.isEmpty() && !unknown_)
        return false;
    const QByteArray data = joined(carry_, piece);
    carry_.clear();
    // UTF-16 is left out of the byte search for NUL, since its ASCII characters hold zero bytes.
    // Its decoded text is searched below instead.
    const bool wide = encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE;
    // A NUL is in no text file of any format read here: a database or an archive was given.
    if (const qsizetype nul = wide ? -1 : data.indexOf('\0'); nul >= 0)
        return fail(int(lines_) + lineAt(data, nul), notText());
    // The NUL search runs before this, so a binary file gets the NUL message rather than the
    // encoding one.
    if (unknown_)
        return false;
    // Bytes before `end` are decoded; bytes from `end` on are carried to the next piece.
    qsizetype end = data.size();
    QString text; // for the encodings that are not UTF-8 already
    switch (encoding_) {
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        if (const qsizetype bad = firstInvalidUtf8(data); bad >= 0) {
            if (last || bad < data.size() - 3)
                return fail(int(lines_) + lineAt(data, bad),
                            encoding_ == Encoding::Utf8Bom ? tr("the file starts with a UTF-8 BOM but is not UTF-8 text")
                                                           : tr("the file is not UTF-8 text"));
            end = bad;
        }
        utf8.append(QByteArrayView(data).first(end));
        lines_ += QByteArrayView(data).first(end).count('\n');
        carry_ = data.sliced(end);
        return true;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        // Rounds down to an even count so no half code unit is decoded; an odd tail byte is
        // carried.
        if (!last)
            end &= ~qsizetype(1);
        QStringDecoder d(encoding_ == Encoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                         QStringDecoder::Flag::Stateless);
        // The second rounding matters only on the last piece. There an odd final byte is left out
        // and reported as a fault below.
        text = d.decode(QByteArrayView(data).first(end & ~qsizetype(1)));
        // A high surrogate at the end may pair with the next piece's first unit, so its two bytes
        // are carried.
        if (!last && !text.isEmpty() && text.back().isHighSurrogate()) {
            text.chop(1);
            end -= 2;
        }
        // The decoder passes a lone surrogate through; it would become "?" on the way into the book.
        const qsizetype lone = firstLoneSurrogate(text);
        // The line is that of the lone surrogate. It is 0 when the fault is the decoder's own
        // error or an odd final byte, which give no position.
        if (d.hasError() || lone >= 0 || (last && data.size() % 2))
            return fail(lone >= 0 ? int(lines_) + int(QStringView(text).left(lone).count(u'\n')) + 1 : 0,
                        tr("the file starts as UTF-16 text but is not valid UTF-16"));
        break;
    }
    case Encoding::Gb18030: {
        const Gb18030Scan scan = scanGb18030(data);
        if (scan.firstInvalid >= 0) {
            if (last || scan.firstInvalid < data.size() - 3)
                return fail(int(lines_) + lineAt(data, scan.firstInvalid), tr("the file is not GB18030 (GBK) text"));
            end = scan.firstInvalid;
        }
        // The scan has already ended `end` on a character boundary, so a stateless decoder per
        // piece loses nothing.
        QStringDecoder d("GB18030", QStringDecoder::Flag::Stateless);
        if (!d.isValid())
            return fail(0, tr("the file is not UTF-8, and this system cannot read GB18030"));
        text = d.decode(QByteArrayView(data).first(end));
        if (d.hasError())
            return fail(0, tr("the file is not GB18030 (GBK) text"));
        break;
    }
    case Encoding::Latin1:
        // Every byte is a Latin-1 character, so nothing is carried and no fault is possible.
        text = QString::fromLatin1(data);
        break;
    }
    // The decoded text is searched for U+0000 as well, which catches a NUL in UTF-16 text.
    if (const qsizetype nulChar = text.indexOf(QChar(0)); nulChar >= 0)
        return fail(int(lines_) + int(QStringView(text).left(nulChar).count(u'\n')) + 1, notText());
    utf8.append(text.toUtf8());
    lines_ += text.count(u'\n');
    carry_ = data.sliced(end);
    return true;
}

Text decode(const QByteArray& bytes, std::optional<Encoding> asked)
{
    Text t;
    Sniff sniff;
    // As the whole file is one last piece, nothing is carried in either Sniff or Decoder.
    sniff.feed(bytes, true);
    qsizetype skip = 0;
    t.encoding = sniff.choose(bytes, asked, &skip);
    Decoder decoder(t.encoding, asked.has_value(), sniff);
    QByteArray utf8;
    if (decoder.feed(QByteArrayView(bytes).sliced(skip), true, utf8)) {
        t.text = QString::fromUtf8(utf8);
    } else {
        // On failure, `text` stays empty and `encoding` keeps the choice that failed.
        t.error = decoder.error();
        t.line = decoder.line();
        t.encodingUnknown = decoder.encodingUnknown();
    }
    return t;
}

std::optional<Encoding> encodingNamed(const QString& name)
{
    // Case, hyphens and underscores are ignored. Example: "UTF_16-LE" becomes "utf16le", which
    // gives Utf16LE. No name maps to Utf8Bom, and an unknown name gives nullopt.
    const QString n = name.toLower().remove(u'-').remove(u'_');
    if (n == u"utf8")
        return Encoding::Utf8;
    if (n == u"gb18030" || n == u"gbk")
        return Encoding::Gb18030;
    if (n == u"utf16" || n == u"utf16le")
        return Encoding::Utf16LE;
    if (n == u"utf16be")
        return Encoding::Utf16BE;
    if (n == u"latin1" || n == u"iso88591")
        return Encoding::Latin1;
    return std::nullopt;
}

QString encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
    // Utf8Bom is named back as plain UTF-8.
    case Encoding::Utf8Bom:
        return QStringLiteral("UTF-8");
    case Encoding::Utf16LE:
        return QStringLiteral("UTF-16LE");
    case Encoding::Utf16BE:
        return QStringLiteral("UTF-16BE");
    case Encoding::Gb18030:
        return QStringLiteral("GB18030");
    case Encoding::Latin1:
        return QStringLiteral("Latin-1");
    }
    return {};
}

QByteArray encode(const QString& text, Output output)
{
    switch (output) {
    case Output::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Output::Utf8:
        return text.toUtf8();
    case Output::Gb18030:
        // This case leaves the switch for the encoder below, which writes no BOM.
        break;
    }
    QStringEncoder e("GB18030", QStringEncoder::Flag::Stateless);
    return e.encode(text);
}

} // namespace formats
