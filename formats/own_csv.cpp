// SPDX-License-Identifier: GPL-3.0-or-later
// This program's own CSV export (编号,用户名,口令,备注), and any CSV whose header names its
// columns with one of the words below.
#include "formats/csv_table.h"
#include "formats/formats.h"

#include <QCoreApplication>

namespace formats {

namespace {

const QStringList kAccount = {QStringLiteral("account"), QStringLiteral("username"), QStringLiteral("user"),
                              QStringLiteral("login"),   QStringLiteral("用户名"),   QStringLiteral("账号"),
                              QStringLiteral("帐号")};
const QStringList kPassword = {QStringLiteral("password"), QStringLiteral("口令"), QStringLiteral("密码")};
// The note's parts, in the order they are joined.
const QStringList kTitle = {QStringLiteral("title"), QStringLiteral("name")};
const QStringList kAddress = {QStringLiteral("url"), QStringLiteral("网址")};
const QStringList kNotes = {QStringLiteral("note"), QStringLiteral("notes"), QStringLiteral("备注")};

} // namespace

Reading readOwnCsv(const QByteArray& bytes)
{
    CsvRecords csv(bytes);
    const int account = csv.column(kAccount);
    const int password = csv.column(kPassword);
    if (!csv.require({password}, QCoreApplication::translate(
                                     "formats", "no password column in the header (password, 口令 or 密码)"))
        || !csv.require({account},
                        QCoreApplication::translate(
                            "formats", "no user name column in the header (account, username, user, login, 用户名 or 账号)")))
        return csv.reading;
    const int title = csv.column(kTitle);
    const int address = csv.column(kAddress);
    const int notes = csv.column(kNotes);
    for (const CsvRow& row : csv.rows())
        csv.reading.add({fieldOf(row, account), fieldOf(row, password),
                         joinNote({fieldOf(row, title), fieldOf(row, address), fieldOf(row, notes)}), {}});
    return csv.reading;
}

QByteArray writeOwnCsv(const std::vector<Record>& records, Output encoding)
{
    QString out = QStringLiteral("编号,用户名,口令,备注\r\n");
    for (const Record& r : records)
        out += csvField(r.id, false) + u',' + csvField(r.account, true) + u',' + csvField(r.password, true) + u','
               + csvField(r.note, true) + QStringLiteral("\r\n");
    return encode(out, encoding);
}

} // namespace formats
