// SPDX-License-Identifier: GPL-3.0-or-later
// Bitwarden's CSV: folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,
// login_password,login_totp; fields quoted only when they need it, CRLF line ends. Custom fields
// arrive as "name: value" lines in `fields`, several addresses comma-separated in `login_uri`.
#include "formats/csv_table.h"
#include "formats/formats.h"

#include <QCoreApplication>

namespace formats {

namespace {

// Column names in the order both the reader's indices and the written rows use: positions 0 to 10.
const QStringList kHeader = {
    QStringLiteral("folder"),         QStringLiteral("favorite"),       QStringLiteral("type"),
    QStringLiteral("name"),           QStringLiteral("notes"),          QStringLiteral("fields"),
    QStringLiteral("reprompt"),       QStringLiteral("login_uri"),      QStringLiteral("login_username"),
    QStringLiteral("login_password"), QStringLiteral("login_totp")};

// Why an item of another type gives no record.
QString notALogin(const QString& type)
{
    // The reason shown when a row is skipped; a type not listed here is said to be not a login.
    if (type == u"note")
        return QCoreApplication::translate("formats", "secure note");
    if (type == u"card")
        return QCoreApplication::translate("formats", "card");
    if (type == u"identity")
        return QCoreApplication::translate("formats", "identity");
    return QCoreApplication::translate("formats", "not a login");
}

} // namespace

Reading readBitwardenCsv(QIODevice& in, const Take& take)
{
    CsvRecords csv(in, take);
    // Columns are found by name, so the file may order them differently. A negative index is
    // treated as an absent column, as the Type check below shows.
    int at[11];
    for (int i = 0; i < 11; ++i)
        at[i] = csv.column({kHeader[i]});
    // Indices into at[] matching kHeader's positions; folder, favorite and reprompt are read by no
    // row.
    enum { Type = 2, Name = 3, Notes = 4, Fields = 5, Uri = 7, User = 8, Password = 9, Totp = 10 };
    // Only the username and password columns are required; without them the reading is returned
    // with no rows taken.
    if (!csv.require({at[User], at[Password]},
                     QCoreApplication::translate("formats", "no login_username or login_password column in the header")))
        return csv.reading;
    csv.each([&](const CsvRow& row) {
        auto field = [&](int k) { return fieldOf(row, at[k]); };
        const QString type = field(Type);
        if (type == u"note") {
            // A note's body is its notes followed by its custom fields; name is passed as its
            // title.
            csv.reading.addNote({QString(), QString(), joinNote({field(Notes), field(Fields)})}, field(Name));
            return;
        }
        // A file with no type column takes every row as a login.
        if (at[Type] >= 0 && type != u"login") {
            csv.reading.skip(notALogin(type), field(Name));
            return;
        }
        csv.reading.add({field(User), field(Password),
                         joinNote({field(Name), field(Uri), field(Notes), field(Fields),
                                   fieldLine(QStringLiteral("TOTP"), field(Totp))})},
                        {field(Name), field(Uri).section(u',', 0, 0)});
    });
    return csv.reading;
}

QByteArray writeBitwardenCsv(const std::vector<Record>& records)
{
    // Each record is written as a login with reprompt 0, empty folder, favorite, fields and totp.
    // The web address is taken from the note, and every line ends in CRLF.
    QString out = kHeader.join(u',') + QStringLiteral("\r\n");
    for (const Record& rec : records) {
        const QStringList row = {QString(), QString(), QStringLiteral("login"), titleOf(rec), rec.note, QString(),
                                 QStringLiteral("0"), firstWebAddress(rec.note), rec.account, rec.password, QString()};
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i)
                out += u',';
            out += csvField(row[i], false);
        }
        out += QStringLiteral("\r\n");
    }
    return encode(out, Output::Utf8);
}

} // namespace formats
