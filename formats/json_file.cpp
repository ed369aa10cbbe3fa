// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/json_file.h"

#include "formats/text.h"

#include <QCoreApplication>

namespace formats {

namespace {

// Deeper than any export nests; the parser would otherwise recurse once per level.
constexpr int kDeepestJson = 1000;

struct Quoted {
    QString text;
    QString error;
    int line = 0;
};

// The JSON text with every number written as a string of its literal digits, so that the parser,
// which keeps numbers as doubles, loses none. Nesting is counted on the way.
Quoted numbersAsText(const QString& json)
{
    Quoted q;
    q.text.reserve(json.size() + json.size() / 8);
    int depth = 0, line = 1;
    const qsizetype n = json.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = json.at(i);
        if (c == u'"') {
            qsizetype j = i + 1;
            while (j < n && json.at(j) != u'"') {
                if (json.at(j) == u'\n')
                    ++line;
                j += json.at(j) == u'\\' ? 2 : 1;
            }
            j = std::min(j + 1, n);
            q.text += QStringView(json).sliced(i, j - i);
            i = j;
        } else if (c == u'-' || c.isDigit()) {
            qsizetype j = i + 1;
            while (j < n && (json.at(j).isDigit() || json.at(j) == u'.' || json.at(j) == u'e' || json.at(j) == u'E'
                             || json.at(j) == u'+' || json.at(j) == u'-'))
                ++j;
            q.text += u'"';
            q.text += QStringView(json).sliced(i, j - i);
            q.text += u'"';
            i = j;
        } else {
            if (c == u'[' || c == u'{') {
                if (++depth > kDeepestJson) {
                    q.error = QCoreApplication::translate("formats", "arrays and objects are nested more than %1 deep")
                                  .arg(kDeepestJson);
                    q.line = line;
                    return q;
                }
            } else if (c == u']' || c == u'}') {
                --depth;
            } else if (c == u'\n') {
                ++line;
            }
            q.text += c;
            ++i;
        }
    }
    return q;
}

} // namespace

QJsonDocument readJsonFile(const QByteArray& bytes, Reading& r)
{
    const Text t = decode(bytes);
    if (!t.error.isEmpty()) {
        r.fail(t.line, t.error);
        return {};
    }
    const Quoted quoted = numbersAsText(t.text);
    if (!quoted.error.isEmpty()) {
        r.fail(quoted.line, quoted.error);
        return {};
    }
    const QByteArray utf8 = quoted.text.toUtf8();
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        r.fail(int(utf8.left(parsed.offset).count('\n')) + 1, parsed.errorString());
        return {};
    }
    return doc;
}

QString jsonText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

int jsonInt(const QJsonValue& v)
{
    return v.isString() ? v.toString().toInt() : v.toInt();
}

} // namespace formats
