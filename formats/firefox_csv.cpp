// SPDX-License-Identifier: GPL-3.0-or-later
// Firefox's CSV export: "url","username","password","httpRealm","formActionOrigin","guid",
// "timeCreated","timeLastUsed","timePasswordChanged", every field quoted, CRLF line ends.
#include "formats/csv_table.h"
#include "formats/formats.h"

#include <QCoreApplication>

namespace formats {

Reading readFirefoxCsv(QIODevice& in, const Take& take)
{
    CsvRecords csv(in, take);
    const int url = csv.column({QStringLiteral("url")});
    const int user = csv.column({QStringLiteral("username")});
    const int password = csv.column({QStringLiteral("password")});
    if (!csv.require({user, password},
                     QCoreApplication::translate("formats", "no username or password column in the header")))
        return csv.reading;
    // The rest (realm, form origin, guid, times) is the browser's bookkeeping, not the user's.
    csv.each([&](const CsvRow& row) {
        csv.reading.add({fieldOf(row, user), fieldOf(row, password), fieldOf(row, url)}, {{}, fieldOf(row, url)});
    });
    return csv.reading;
}

} // namespace formats
