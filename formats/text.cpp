// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/text.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>

namespace formats {

namespace {

bool startsWith(const QByteArray& b, const char* prefix, qsizetype n)
{
    return b.size() >= n && std::equal(prefix, prefix + n, b.constData());
}

// The decoder the bytes ask for, and how many bytes of BOM it starts after.
Encoding detect(const QByteArray& bytes, qsizetype* bomSize)
{
    if (startsWith(bytes, "\xEF\xBB\xBF", 3)) {
        *bomSize = 3;
        return Encoding::Utf8Bom;
    }
    *bomSize = 2;
    if (startsWith(bytes, "\xFF\xFE", 2))
        return Encoding::Utf16LE;
    if (startsWith(bytes, "\xFE\xFF", 2))
        return Encoding::Utf16BE;
    *bomSize = 0;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString probe = utf8.decode(bytes); // the decoder runs when its result is taken
    return utf8.hasError() ? Encoding::Gb18030 : Encoding::Utf8;
}

} // namespace

Text decode(const QByteArray& bytes)
{
    Text t;
    qsizetype bom = 0;
    t.encoding = detect(bytes, &bom);
    const QByteArrayView body = QByteArrayView(bytes).sliced(bom);
    // A NUL is in no text file of any format read here: a database or an archive was given.
    const qsizetype nul = t.encoding == Encoding::Utf16LE || t.encoding == Encoding::Utf16BE ? -1 : body.indexOf('\0');
    if (nul >= 0) {
        t.error = QCoreApplication::translate("formats", "the file is not text (it holds a NUL character)");
        t.line = int(body.first(nul).count('\n')) + 1;
        return t;
    }
    switch (t.encoding) {
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        t.text = QString::fromUtf8(body);
        break;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        QStringDecoder d(t.encoding == Encoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                         QStringDecoder::Flag::Stateless);
        t.text = d.decode(body);
        if (d.hasError() || body.size() % 2)
            t.error = QCoreApplication::translate("formats", "the file starts as UTF-16 text but is not valid UTF-16");
        break;
    }
    case Encoding::Gb18030: {
        QStringDecoder d("GB18030", QStringDecoder::Flag::Stateless);
        if (!d.isValid()) {
            t.error = QCoreApplication::translate("formats", "the file is not UTF-8, and this system cannot read GB18030");
            break;
        }
        t.text = d.decode(body);
        if (d.hasError())
            t.error = QCoreApplication::translate("formats", "the file is neither UTF-8 nor GB18030 (GBK) text");
        break;
    }
    }
    const qsizetype nulChar = t.error.isEmpty() ? t.text.indexOf(QChar(0)) : -1;
    if (nulChar >= 0) {
        t.error = QCoreApplication::translate("formats", "the file is not text (it holds a NUL character)");
        t.line = int(QStringView(t.text).left(nulChar).count(u'\n')) + 1;
    }
    if (!t.error.isEmpty())
        t.text.clear();
    return t;
}

QByteArray encode(const QString& text, Output output)
{
    switch (output) {
    case Output::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Output::Utf8:
        return text.toUtf8();
    case Output::Gb18030:
        break;
    }
    QStringEncoder e("GB18030", QStringEncoder::Flag::Stateless);
    return e.encode(text);
}

} // namespace formats
