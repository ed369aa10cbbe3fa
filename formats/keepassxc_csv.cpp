// SPDX-License-Identifier: GPL-3.0-or-later
// KeePassXC's CSV export: "Group","Title","Username","Password","URL","Notes","TOTP","Icon",
// "Last Modified","Created", every field quoted, LF line ends, UTF-8 without a BOM.
#include "formats/csv_table.h"
#include "formats/formats.h"

#include <QCoreApplication>

namespace formats {

Reading readKeepassxcCsv(const QByteArray& bytes)
{
    CsvRecords csv(bytes);
    const int title = csv.column({QStringLiteral("Title")});
    const int user = csv.column({QStringLiteral("Username")});
    const int password = csv.column({QStringLiteral("Password")});
    const int url = csv.column({QStringLiteral("URL")});
    const int notes = csv.column({QStringLiteral("Notes")});
    const int totp = csv.column({QStringLiteral("TOTP")});
    if (!csv.require({user, password},
                     QCoreApplication::translate("formats", "no Username or Password column in the header")))
        return csv.reading;
    for (const CsvRow& row : csv.rows()) {
        const QString code = fieldOf(row, totp);
        csv.reading.add({fieldOf(row, user), fieldOf(row, password),
                         joinNote({fieldOf(row, title), fieldOf(row, url), fieldOf(row, notes),
                                   code.isEmpty() ? QString() : QStringLiteral("TOTP: ") + code}),
                         {}});
    }
    return csv.reading;
}

} // namespace formats
