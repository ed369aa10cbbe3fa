// SPDX-License-Identifier: GPL-3.0-or-later
// This program's own CSV export (编号,用户名,口令,备注), and any CSV whose header names its
// columns with one of the words below.
#include "formats/csv_table.h"
#include "formats/formats.h"

#include <QCoreApplication>

namespace formats {

namespace {

QStringList words(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* w : list)
        out << QString::fromUtf8(w);
    return out;
}

const QStringList kAccount = words({"account", "username", "user", "login", "用户名", "账号", "帐号", "账户", "帐户"});
const QStringList kPassword = words({"password", "口令", "密码"});
// The note's parts, in the order they are joined.
const QStringList kTitle = words({"title", "name", "名称", "标题"});
const QStringList kAddress = words({"url", "website", "site", "网址", "网站", "站点"});
const QStringList kNotes = words({"note", "notes", "comment", "comments", "备注", "说明"});
// The book's own number, which it gives anew.
const QStringList kNumber = words({"编号", "id"});

} // namespace

Reading readOwnCsv(QIODevice& in, const Take& take)
{
    CsvRecords csv(in, take);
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
    const int number = csv.column(kNumber);
    // Columns without a place of their own go into the note as "name: value", in the file's order.
    const QStringList& header = csv.header;
    std::vector<int> others;
    for (int i = 0; i < int(header.size()); ++i)
        if (i != account && i != password && i != title && i != address && i != notes && i != number)
            others.push_back(i);
    csv.each([&](const CsvRow& row) {
        std::vector<QString> parts{fieldOf(row, title), fieldOf(row, address), fieldOf(row, notes)};
        for (int i : others)
            parts.push_back(fieldLine(header[i].trimmed().isEmpty() ? QStringLiteral("column %1").arg(i + 1) : header[i].trimmed(),
                                      row.fields[i]));
        csv.reading.add({fieldOf(row, account), fieldOf(row, password), joinNote(parts)},
                        {fieldOf(row, title), fieldOf(row, address)});
    });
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
