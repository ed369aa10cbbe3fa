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

// Bitwarden's numbered types; the card's reason points the user to --include-cards.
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

// The item's custom fields as "name: value" lines.
void addFields(std::vector<QString>& parts, const QJsonObject& item)
{
    // An item with no fields array adds nothing; each field becomes one "name: value" line.
    for (const QJsonValue& f : item.value(u"fields").toArray()) {
        const QJsonObject field = f.toObject();
        parts.push_back(fieldLine(jsonText(field.value(u"name")), jsonText(field.value(u"value"))));
    }
}

} // namespace

Reading readBitwardenJson(QIODevice& in, const Options& options, const Take& take)
{
    Reading r;
    r.take = take;
    // The items are taken as they are read; the rest of the file says at its end whether they
    // were an export's (a failed reading gives nothing, the items taken included).
    const QJsonDocument doc = readJsonStream(in, QStringLiteral("items"), [&](const QJsonValue& v) {
        const QJsonObject item = v.toObject();
        const int type = jsonInt(item.value(u"type"));
        const QString name = jsonText(item.value(u"name"));
        // Secure note: notes first, then custom fields; the name goes as the title.
        if (type == 2) {
            std::vector<QString> parts{jsonText(item.value(u"notes"))};
            addFields(parts, item);
            r.addNote({QString(), QString(), joinNote(parts)}, name);
            return;
        }
        // A card is taken only with includeCards. The account is the item name, the password is
        // the card number, and the rest goes into the note.
        if (type == 3 && options.includeCards) {
            const QJsonObject card = item.value(u"card").toObject();
            const QString month = jsonText(card.value(u"expMonth")), year = jsonText(card.value(u"expYear"));
            std::vector<QString> parts{name, jsonText(item.value(u"notes")),
                                       fieldLine(QStringLiteral("Cardholder"), jsonText(card.value(u"cardholderName"))),
                                       fieldLine(QStringLiteral("Brand"), jsonText(card.value(u"brand"))),
                                       fieldLine(QStringLiteral("Expires"),
                                                 month.isEmpty() || year.isEmpty() ? month + year : month + u'/' + year),
                                       fieldLine(QStringLiteral("Security code"), jsonText(card.value(u"code")))};
            addFields(parts, item);
            r.add({name, jsonText(card.value(u"number")), joinNote(parts)}, {name, {}});
            return;
        }
        // Cards without the option, identities and unknown types are skipped with their reason.
        if (type != 1) {
            r.skip(notALogin(type), name);
            return;
        }
        const QJsonObject login = item.value(u"login").toObject();
        std::vector<QString> parts{name};
        QString address;
        // Every address goes into the note in order. The first non-empty one becomes the address
        // in the title pair: uris "", "b.com" give "b.com".
        for (const QJsonValue& u : login.value(u"uris").toArray()) {
            parts.push_back(jsonText(u.toObject().value(u"uri")));
            if (address.isEmpty())
                address = parts.back();
        }
        // After the addresses come the notes, the custom fields and a TOTP line, in that order.
        parts.push_back(jsonText(item.value(u"notes")));
        addFields(parts, item);
        parts.push_back(fieldLine(QStringLiteral("TOTP"), jsonText(login.value(u"totp"))));
        r.add({jsonText(login.value(u"username")), jsonText(login.value(u"password")), joinNote(parts)}, {name, address});
    }, r);
    if (!r.ok())
        return r;
    const QJsonObject root = doc.object();
    // The root's keys can be checked only after the whole file is read, so this test follows the
    // streamed items.
    if (root.value(u"encrypted").toBool()) {
        r.fail(0, QCoreApplication::translate("formats", "the file is an encrypted Bitwarden export; export it unencrypted"));
        return r;
    }
    // A document without an items array is refused even when it parsed as JSON.
    if (!root.value(u"items").isArray()) {
        r.fail(0, QCoreApplication::translate("formats", "not a Bitwarden export (no items array)"));
        return r;
    }
    return r;
}

} // namespace formats
