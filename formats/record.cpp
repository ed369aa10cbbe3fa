// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/record.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace formats {

void Reading::fail(int atLine, const QString& why)
{
    records.clear();
    error = why;
    line = atLine;
}

void Reading::keep(Record&& r)
{
    if (take)
        take(std::move(r));
    else
        records.push_back(std::move(r));
}

namespace {

QString nameFor(const QString& title, int item)
{
    return title.isEmpty() ? QCoreApplication::translate("formats", "item %1 (no title)").arg(item) : title;
}

} // namespace

void Reading::skip(const QString& reason, const QString& title)
{
    ++items_;
    named.push_back({nameFor(title, items_), reason, true});
    for (Skipped& s : skipped)
        if (s.reason == reason) {
            ++s.count;
            return;
        }
    skipped.push_back({reason, 1});
}

void Reading::add(Record r, const Item& item)
{
    const QString title = item.title.isEmpty() ? hostOf(item.address) : item.title;
    if (r.password.isEmpty())
        return skip(noPassword(), title.isEmpty() ? r.account : title);
    if (r.account.isEmpty()) {
        if (title.isEmpty())
            return skip(noUserName(), title);
        r.account = title;
        named.push_back({title,
                         item.title.isEmpty()
                             ? QCoreApplication::translate("formats", "no user name: its account is its address's host")
                             : QCoreApplication::translate("formats", "no user name: its account is its title"),
                         false});
    }
    ++items_;
    keep(std::move(r));
}

void Reading::addNote(Record r, const QString& title)
{
    if (title.isEmpty())
        return skip(QCoreApplication::translate("formats", "secure note without a name"), r.note.section(u'\n', 0, 0));
    ++items_;
    r.account = title;
    r.password.clear();
    keep(std::move(r));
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

QString inTheRecycleBin()
{
    return QCoreApplication::translate("formats", "in the recycle bin");
}

QString hostOf(const QString& address)
{
    if (address.isEmpty())
        return {};
    const QUrl url = address.contains(QStringLiteral("://")) ? QUrl(address) : QUrl(QStringLiteral("http://") + address);
    return url.host();
}

QString fieldLabel(const QString& name)
{
    if (name.compare(u"otp", Qt::CaseInsensitive) == 0 || name.compare(u"totp", Qt::CaseInsensitive) == 0)
        return QStringLiteral("TOTP");
    return name;
}

QString keepassxcOtp(const QString& value, const QString& title, const QString& user)
{
    const QUrl url(value);
    if (url.scheme() != u"otpauth" || url.host() != u"totp")
        return value;
    const QUrlQuery query(url);
    QString secret = query.queryItemValue(QStringLiteral("secret"), QUrl::FullyDecoded).toUpper();
    secret.remove(u' ');
    secret.remove(u'=');
    if (secret.isEmpty())
        return value;
    auto item = [&](const char* name, const char* otherwise) {
        const QString v = query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
        return v.isEmpty() ? QLatin1String(otherwise) : v;
    };
    const QString label = title.isEmpty() ? QStringLiteral("KeePassXC") : QString::fromLatin1(QUrl::toPercentEncoding(title));
    QString out = QStringLiteral("otpauth://totp/%1:%2?secret=%3&period=%4&digits=%5&issuer=%1")
                      .arg(label, user.isEmpty() ? QStringLiteral("none") : QString::fromLatin1(QUrl::toPercentEncoding(user)),
                           secret, item("period", "30"), item("digits", "6"));
    if (const QString encoder = query.queryItemValue(QStringLiteral("encoder")); !encoder.isEmpty())
        out += QStringLiteral("&encoder=") + encoder;
    if (const QString algorithm = query.queryItemValue(QStringLiteral("algorithm")).toUpper();
        !algorithm.isEmpty() && algorithm != u"SHA1")
        out += QStringLiteral("&algorithm=") + algorithm;
    return out;
}

QString fieldLine(const QString& name, const QString& value)
{
    return value.isEmpty() ? QString() : fieldLabel(name) + QStringLiteral(": ") + value;
}

} // namespace formats
