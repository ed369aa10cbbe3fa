// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/record.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace formats {

void Reading::fail(int atLine, const QString& why)
{
    records.clear();
    error = why;
    line = atLine;
}

void Reading::skip(const QString& reason)
{
    for (Skipped& s : skipped)
        if (s.reason == reason) {
            ++s.count;
            return;
        }
    skipped.push_back({reason, 1});
}

void Reading::add(Record r)
{
    if (r.password.isEmpty())
        skip(noPassword());
    else if (r.account.isEmpty())
        skip(noUserName());
    else
        records.push_back(std::move(r));
}

QString joinNote(const std::vector<QString>& parts)
{
    std::vector<const QString*> kept;
    for (const QString& p : parts) {
        if (p.isEmpty())
            continue;
        bool seen = false;
        for (const QString* k : kept)
            seen = seen || *k == p;
        if (!seen)
            kept.push_back(&p);
    }
    QString note;
    for (const QString* k : kept) {
        if (!note.isEmpty())
            note += u'\n';
        note += *k;
    }
    return note;
}

QString titleOf(const Record& r)
{
    qsizetype end = r.note.indexOf(u'\n');
    QString first = r.note.left(end);
    if (first.endsWith(u'\r'))
        first.chop(1);
    return first.isEmpty() ? r.account : first;
}

QString firstWebAddress(const QString& text)
{
    // The characters a written address may hold (RFC 3986); anything else (space, CJK
    // punctuation, quotes, angle brackets) ends it.
    static const QRegularExpression address(
        QStringLiteral("(?:\\b[Hh][Tt][Tt][Pp][Ss]?://|\\b[Ww][Ww][Ww]\\.)[A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=%]+"));
    const QRegularExpressionMatch m = address.match(text);
    if (!m.hasMatch())
        return {};
    QString found = m.captured();
    // A closing bracket ends the address only when it closes nothing inside it.
    while (!found.isEmpty()) {
        const QChar c = found.back();
        if (QStringLiteral(".,;:!?'").contains(c)
            || (c == u')' && found.count(u')') > found.count(u'('))
            || (c == u']' && found.count(u']') > found.count(u'[')))
            found.chop(1);
        else
            break;
    }
    return found;
}

QString noPassword()
{
    return QCoreApplication::translate("formats", "no password");
}

QString noUserName()
{
    return QCoreApplication::translate("formats", "no user name");
}

} // namespace formats
