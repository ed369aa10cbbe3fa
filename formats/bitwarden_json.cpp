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
        return QCoreApplication::translate("formats", "card");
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

} // namespace

Reading readBitwardenJson(const QByteArray& bytes)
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
        if (type != 1) {
            r.skip(notALogin(type));
            continue;
        }
        const QJsonObject login = item.value(u"login").toObject();
        std::vector<QString> parts{textOf(item.value(u"name"))};
        for (const QJsonValue& u : login.value(u"uris").toArray())
            parts.push_back(textOf(u.toObject().value(u"uri")));
        parts.push_back(textOf(item.value(u"notes")));
        for (const QJsonValue& f : item.value(u"fields").toArray()) {
            const QJsonObject field = f.toObject();
            const QString value = textOf(field.value(u"value"));
            if (!value.isEmpty())
                parts.push_back(textOf(field.value(u"name")) + QStringLiteral(": ") + value);
        }
        const QString code = textOf(login.value(u"totp"));
        if (!code.isEmpty())
            parts.push_back(QStringLiteral("TOTP: ") + code);
        r.add({textOf(login.value(u"username")), textOf(login.value(u"password")), joinNote(parts), {}});
    }
    return r;
}

} // namespace formats
