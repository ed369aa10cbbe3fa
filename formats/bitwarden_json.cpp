// SPDX-License-Identifier: GPL-3.0-or-later
// Bitwarden's unencrypted JSON export: {"encrypted": false, "folders": [...], "items": [...]},
// each item with type (1 login, 2 secure note, 3 card, 4 identity), name, notes, fields[] and
// login {username, password, totp, uris[] {uri}}.
#include "formats/formats.h"
#include "formats/json_file.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace formats {

namespace {

QString notALogin(int type)
{
    switch (type) {
    case 2:
        return QCoreApplication::translate("formats", "secure note");
    case 3:
        return QCoreApplication::translate("formats", "card (not a password; --include-cards takes it)");
    case 4:
        return QCoreApplication::translate("formats", "identity");
    default:
        return QCoreApplication::translate("formats", "not a login");
    }
}

// A JSON value as text: strings as they are, numbers and booleans as JSON writes them.
QString textOf(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return {};
}

// The item's custom fields as "name: value" lines.
void addFields(std::vector<QString>& parts, const QJsonObject& item)
{
    for (const QJsonValue& f : item.value(u"fields").toArray()) {
        const QJsonObject field = f.toObject();
        parts.push_back(fieldLine(textOf(field.value(u"name")), textOf(field.value(u"value"))));
    }
}

} // namespace

Reading readBitwardenJson(const QByteArray& bytes, const Options& options)
{
    Reading r;
    const QJsonDocument doc = readJsonFile(bytes, r);
    if (!r.ok())
        return r;
    const QJsonObject root = doc.object();
    if (root.value(u"encrypted").toBool()) {
        r.fail(0, QCoreApplication::translate("formats", "the file is an encrypted Bitwarden export; export it unencrypted"));
        return r;
    }
    if (!root.value(u"items").isArray()) {
        r.fail(0, QCoreApplication::translate("formats", "not a Bitwarden export (no items array)"));
        return r;
    }
    for (const QJsonValue& v : root.value(u"items").toArray()) {
        const QJsonObject item = v.toObject();
        const int type = item.value(u"type").toInt();
        const QString name = textOf(item.value(u"name"));
        if (type == 2) {
            std::vector<QString> parts{textOf(item.value(u"notes"))};
            addFields(parts, item);
            r.addNote({QString(), QString(), joinNote(parts)}, name);
            continue;
        }
        if (type == 3 && options.includeCards) {
            const QJsonObject card = item.value(u"card").toObject();
            const QString month = textOf(card.value(u"expMonth")), year = textOf(card.value(u"expYear"));
            std::vector<QString> parts{name, textOf(item.value(u"notes")),
                                       fieldLine(QStringLiteral("Cardholder"), textOf(card.value(u"cardholderName"))),
                                       fieldLine(QStringLiteral("Brand"), textOf(card.value(u"brand"))),
                                       fieldLine(QStringLiteral("Expires"),
                                                 month.isEmpty() || year.isEmpty() ? month + year : month + u'/' + year),
                                       fieldLine(QStringLiteral("Security code"), textOf(card.value(u"code")))};
            addFields(parts, item);
            r.add({name, textOf(card.value(u"number")), joinNote(parts)}, {name, {}});
            continue;
        }
        if (type != 1) {
            r.skip(notALogin(type), name);
            continue;
        }
        const QJsonObject login = item.value(u"login").toObject();
        std::vector<QString> parts{name};
        QString address;
        for (const QJsonValue& u : login.value(u"uris").toArray()) {
            parts.push_back(textOf(u.toObject().value(u"uri")));
            if (address.isEmpty())
                address = parts.back();
        }
        parts.push_back(textOf(item.value(u"notes")));
        addFields(parts, item);
        parts.push_back(fieldLine(QStringLiteral("TOTP"), textOf(login.value(u"totp"))));
        r.add({textOf(login.value(u"username")), textOf(login.value(u"password")), joinNote(parts)}, {name, address});
    }
    return r;
}

} // namespace formats
