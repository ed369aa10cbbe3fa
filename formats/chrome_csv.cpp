// SPDX-License-Identifier: GPL-3.0-or-later
// Chrome's CSV export (Edge and other Chromium browsers write the same): name,url,username,
// password and, in newer versions, note; fields quoted only when they need it.
#include "formats/csv_table.h"
#include "formats/formats.h"

#include <QCoreApplication>

namespace formats {

Reading readChromeCsv(const QByteArray& bytes)
{
    Reading r;
    const CsvTable table = readCsvFile(bytes);
    if (!table.error.isEmpty()) {
        r.fail(table.line, table.error);
        return r;
    }
    const QStringList& header = table.rows.front().fields;
    const int name = column(header, {QStringLiteral("name")});
    const int url = column(header, {QStringLiteral("url")});
    const int user = column(header, {QStringLiteral("username")});
    const int password = column(header, {QStringLiteral("password")});
    const int note = column(header, {QStringLiteral("note")});
    if (user < 0 || password < 0) {
        r.fail(1, QCoreApplication::translate("formats", "no username or password column in the header"));
        return r;
    }
    auto field = [](const CsvRow& row, int i) { return i < 0 ? QString() : row.fields[i]; };
    for (size_t i = 1; i < table.rows.size(); ++i) {
        const CsvRow& row = table.rows[i];
        r.add({row.fields[user], row.fields[password], joinNote({field(row, name), field(row, url), field(row, note)})});
    }
    return r;
}

} // namespace formats
