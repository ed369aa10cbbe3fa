// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/json_file.h"

#include "formats/text.h"

#include <QCoreApplication>
#include <QJsonArray>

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
Quoted numbersAsText(const QString& json, int depth = 0, int line = 1)
{
    Quoted q;
    q.text.reserve(json.size() + json.size() / 8);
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

// Parses the text (numbers as text, nesting counted from `depth`); `firstLine`: the file's line the
// text starts on. A fault fails `r` at its line in the file.
QJsonDocument parse(const QByteArray& utf8, int depth, int firstLine, Reading& r)
{
    const Quoted quoted = numbersAsText(QString::fromUtf8(utf8), depth, firstLine);
    if (!quoted.error.isEmpty()) {
        r.fail(quoted.line, quoted.error);
        return {};
    }
    const QByteArray text = quoted.text.toUtf8();
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        r.fail(firstLine + int(text.left(parsed.offset).count('\n')), parsed.errorString());
        return {};
    }
    return doc;
}

// Splits the document into the elements of the array streamed and the rest, a byte at a time.
class Splitter {
public:
    Splitter(const QString& member, const std::function<void(const QJsonValue&)>& element, Reading& r)
        : member_(member.toUtf8()), element_(element), r_(r)
    {
    }

    void feed(QByteArrayView piece)
    {
        for (const char c : piece) {
            if (!r_.ok())
                return;
            take(c);
        }
    }

    QJsonDocument finish()
    {
        if (r_.ok() && !elem_.isEmpty())
            endElement();
        if (!r_.ok())
            return {};
        return parse(rest_, 0, 1, r_);
    }

private:
    void take(char c)
    {
        if (c == '\n')
            ++line_;
        if (inString_) {
            add(c);
            if (escape_)
                escape_ = false;
            else if (c == '\\')
                escape_ = true;
            else if (c == '"') {
                inString_ = false;
                if (depth_ == 1 && !inArray())
                    lastString_ = std::move(string_), afterKey_ = true;
                string_.clear();
            } else if (depth_ == 1)
                string_ += c;
            return;
        }
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (inArray() && depth_ == arrayDepth_ && elem_.isEmpty()) {
            // Between the array's elements: its separators and its end stay in the rest.
            if (c == ']') {
                arrayDepth_ = 0;
                --depth_;
                rest_ += c;
                return;
            }
            if (blank || c == ',') {
                rest_ += c;
                return;
            }
            elemLine_ = line_ - (c == '\n' ? 1 : 0);
            rest_ += "null";
        } else if (inArray() && depth_ == arrayDepth_ && (c == ',' || c == ']')) {
            // The end of an element that is no array or object.
            endElement();
            take(c);
            return;
        }
        if (c == '"') {
            inString_ = true;
            string_.clear();
        } else if (c == '{' || c == '[') {
            const bool streamed = c == '[' && !inArray()
                                  && (member_.isEmpty() ? depth_ == 0 : depth_ == 1 && afterKey_ && lastString_ == member_);
            ++depth_;
            if (streamed) {
                arrayDepth_ = depth_;
                rest_ += c;
                return;
            }
        } else if (c == '}' || c == ']') {
            --depth_;
        }
        if (!blank && c != ':' && c != '"')
            afterKey_ = false;
        add(c);
        if (inArray() && depth_ == arrayDepth_ && (c == '}' || c == ']'))
            endElement();
    }

    bool inArray() const { return arrayDepth_ > 0; }

    void add(char c)
    {
        if (inArray() && (depth_ > arrayDepth_ || !elem_.isEmpty() || inString_)) {
            elem_ += c;
            if (c == '\n')
                rest_ += c; // so that the rest keeps its lines
        } else {
            rest_ += c;
        }
    }

    void endElement()
    {
        elem_.prepend('[');
        elem_.append(']');
        const QJsonDocument doc = parse(elem_, arrayDepth_ - 1, elemLine_, r_);
        elem_.clear();
        if (r_.ok())
            element_(doc.array().at(0));
    }

    QByteArray member_;
    const std::function<void(const QJsonValue&)>& element_;
    Reading& r_;
    QByteArray rest_, elem_, string_, lastString_;
    int depth_ = 0, arrayDepth_ = 0, line_ = 1, elemLine_ = 1;
    bool inString_ = false, escape_ = false, afterKey_ = false;
};

} // namespace

QJsonDocument readJsonStream(QIODevice& in, const QString& member, const std::function<void(const QJsonValue&)>& element,
                             Reading& r)
{
    Splitter split(member, element, r);
    for (;;) {
        const QByteArray piece = in.read(64 * 1024);
        if (piece.isEmpty())
            break;
        split.feed(piece);
    }
    return split.finish();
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
