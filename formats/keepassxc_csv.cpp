// SPDX-License-Identifier: GPL-3.0-or-later
// KeePassXC's CSV export: "Group","Title","Username","Password","URL","Notes","TOTP","Icon",
// "Last Modified","Created", every field quoted, LF line ends, UTF-8 without a BOM.
#include "formats/csv_table.h"
#include "formats/formats.h"

#include <QCoreApplication>

namespace formats {

Reading readKeepassxcCsv(const QByteArray& bytes)
{
    Reading r;
    const CsvTable table = readCsvFile(bytes);
    if (!table.error.isEmpty()) {
        r.fail(table.line, table.error);
        return r;
    }
    const QStringList& header = table.rows.front().fields;
    const int title = column(header, {QStringLiteral("Title")});
    const int user = column(header, {QStringLiteral("Username")});
    const int password = column(header, {QStringLiteral("Password")});
    const int url = column(header, {QStringLiteral("URL")});
    const int notes = column(header, {QStringLiteral("Notes")});
    const int totp = column(header, {QStringLiteral("TOTP")});
    if (user < 0 || password < 0) {
        r.fail(1, QCoreApplication::translate("formats", "no Username or Password column in the header"));
        return r;
    }
    auto field = [](const CsvRow& row, int i) { return i < 0 ? QString() : row.fields[i]; };
    for (size_t i = 1; i < table.rows.size(); ++i) {
        const CsvRow& row = table.rows[i];
        const QString code = field(row, totp);
        r.add({row.fields[user], row.fields[password],
               joinNote({field(row, title), field(row, url), field(row, notes),
                         code.isEmpty() ? QString() : QStringLiteral("TOTP: ") + code})});
    }
    return r;
}

} // namespace formats
