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

Reading readJson(QIODevice& in, const Take& take)
{
    Reading r;
    r.take = take;
    const QJsonDocument doc = readJsonStream(in, {}, [&](const QJsonValue& v) {
        const QJsonObject o = v.toObject();
        Record rec{jsonText(o.value(u"account")), jsonText(o.value(u"password")), jsonText(o.value(u"note"))};
        const QString title = titleOf(rec);
        r.add(std::move(rec), {title, {}});
    }, r);
    if (r.ok() && !doc.isArray())
        r.fail(0, QCoreApplication::translate("formats", "not an array of entries"));
    return r;
}

} // namespace formats
