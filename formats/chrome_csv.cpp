// SPDX-License-Identifier: GPL-3.0-or-later
// Chrome's CSV export (Edge and other Chromium browsers write the same): name,url,username,
// password and, in newer versions, note; fields quoted only when they need it.
#include "formats/csv_table.h"
#include "formats/formats.h"

#include <QCoreApplication>

namespace formats {

Reading readChromeCsv(QIODevice& in, const Take& take)
{
    CsvRecords csv(in, take);
    const int name = csv.column({QStringLiteral("name")});
    const int url = csv.column({QStringLiteral("url")});
    const int user = csv.column({QStringLiteral("username")});
    const int password = csv.column({QStringLiteral("password")});
    const int note = csv.column({QStringLiteral("note")});
    if (!csv.require({user, password},
                     QCoreApplication::translate("formats", "no username or password column in the header")))
        return csv.reading;
    csv.each([&](const CsvRow& row) {
        csv.reading.add({fieldOf(row, user), fieldOf(row, password),
                         joinNote({fieldOf(row, name), fieldOf(row, url), fieldOf(row, note)})},
                        {fieldOf(row, name), fieldOf(row, url)});
    });
    return csv.reading;
}

} // namespace formats
