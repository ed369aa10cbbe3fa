// SPDX-License-Identifier: GPL-3.0-or-later
// KeePassXC's CSV export: "Group","Title","Username","Password","URL","Notes","TOTP","Icon",
// "Last Modified","Created", every field quoted, LF line ends, UTF-8 without a BOM.
#include "formats/csv_table.h"
#include "formats/formats.h"

#include <QCoreApplication>

namespace formats {

namespace {

// The recycle bin is a group right below the root, under the name KeePassXC gave it when it made it
// (in the language of its window at that time).
bool inRecycleBin(const QString& path)
{
    const QString below = path.section(u'/', 1, 1);
    return below == u"Recycle Bin" || below == u"回收站";
}

} // namespace

Reading readKeepassxcCsv(QIODevice& in, const Take& take)
{
    CsvRecords csv(in, take);
    const int group = csv.column({QStringLiteral("Group")});
    const int title = csv.column({QStringLiteral("Title")});
    const int user = csv.column({QStringLiteral("Username")});
    const int password = csv.column({QStringLiteral("Password")});
    const int url = csv.column({QStringLiteral("URL")});
    const int notes = csv.column({QStringLiteral("Notes")});
    const int totp = csv.column({QStringLiteral("TOTP")});
    if (!csv.require({user, password},
                     QCoreApplication::translate("formats", "no Username or Password column in the header")))
        return csv.reading;
    // Icon and the two times are the database's bookkeeping, which the XML reader leaves out too.
    csv.each([&](const CsvRow& row) {
        const QString path = fieldOf(row, group);
        if (inRecycleBin(path)) {
            csv.reading.skip(inTheRecycleBin(), fieldOf(row, title));
            return;
        }
        csv.reading.add({fieldOf(row, user), fieldOf(row, password),
                         joinNote({fieldOf(row, title), fieldOf(row, url), fieldOf(row, notes),
                                   fieldLine(QStringLiteral("Group"), path.section(u'/', 1)),
                                   fieldLine(QStringLiteral("TOTP"), keepassxcOtp(fieldOf(row, totp), fieldOf(row, title), fieldOf(row, user)))})},
                        {fieldOf(row, title), fieldOf(row, url)});
    });
    return csv.reading;
}

} // namespace formats
