// SPDX-License-Identifier: GPL-3.0-or-later
// This program's JSON export: an array of objects with id, account, password and note (keys in
// QJsonObject's order, which is alphabetical). It reads back too: id is left to the book.
#include "formats/formats.h"
#include "formats/json_file.h"

#include <QCoreApplication>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace formats {

QByteArray writeJson(const std::vector<Record>& records)
{
    QJsonArray entries;
    for (const Record& r : records) {
        // A number the store holds as other text stays text.
        bool number = false;
        const qint64 n = r.id.toLongLong(&number);
        entries.append(QJsonObject{{QStringLiteral("id"), number ? QJsonValue(n) : QJsonValue(r.id)},
                                   {QStringLiteral("account"), r.account},
                                   {QStringLiteral("password"), r.password},
                                   {QStringLiteral("note"), r.note}});
    }
    return QJsonDocument(entries).toJson(QJsonDocument::Indented);
}

Reading readJson(const QByteArray& bytes)
{
    Reading r;
    const QJsonDocument doc = readJsonFile(bytes, r);
    if (!r.ok())
        return r;
    if (!doc.isArray()) {
        r.fail(0, QCoreApplication::translate("formats", "not an array of entries"));
        return r;
    }
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        r.add({o.value(u"account").toString(), o.value(u"password").toString(), o.value(u"note").toString(), {}});
    }
    return r;
}

} // namespace formats
