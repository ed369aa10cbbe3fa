// SPDX-License-Identifier: GPL-3.0-or-later
// Firefox's CSV export: "url","username","password","httpRealm","formActionOrigin","guid",
// "timeCreated","timeLastUsed","timePasswordChanged", every field quoted, CRLF line ends.
#include "formats/csv_table.h"
#include "formats/formats.h"

#include <QCoreApplication>

namespace formats {

Reading readFirefoxCsv(const QByteArray& bytes)
{
    Reading r;
    const CsvTable table = readCsvFile(bytes);
    if (!table.error.isEmpty()) {
        r.fail(table.line, table.error);
        return r;
    }
    const QStringList& header = table.rows.front().fields;
    const int url = column(header, {QStringLiteral("url")});
    const int user = column(header, {QStringLiteral("username")});
    const int password = column(header, {QStringLiteral("password")});
    if (user < 0 || password < 0) {
        r.fail(1, QCoreApplication::translate("formats", "no username or password column in the header"));
        return r;
    }
    // The rest (realm, form origin, guid, times) is the browser's bookkeeping, not the user's.
    for (size_t i = 1; i < table.rows.size(); ++i) {
        const CsvRow& row = table.rows[i];
        r.add({row.fields[user], row.fields[password], url < 0 ? QString() : row.fields[url]});
    }
    return r;
}

} // namespace formats
