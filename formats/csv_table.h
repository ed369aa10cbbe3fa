// SPDX-License-Identifier: GPL-3.0-or-later
// RFC 4180 tables through libcsv: commas, doubled quotes and line breaks inside quoted fields.
#pragma once

#include "formats/record.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace formats {

struct CsvRow {
    int line = 0; // where the row begins, from 1
    QStringList fields;
};

struct CsvTable {
    std::vector<CsvRow> rows; // the header first; blank lines give no row
    QString error;
    int line = 0;
};

// Reads the whole text. Fields keep every character (no trimming of spaces or tabs). A quote in a
// field that is not quoted, text after a closing quote, a quote never closed, and a row whose
// number of fields differs from the header's are errors with their line. maxRows > 0 stops after
// that many rows, without the checks of what follows.
CsvTable readCsv(const QString& text, int maxRows = 0);

// The same for a file's bytes (decoded as text.h says); a file with no row at all is an error.
CsvTable readCsvFile(const QByteArray& bytes);

// The column whose header is one of the names (compared ignoring letter case and surrounding
// spaces), or -1.
int column(const QStringList& header, const QStringList& names);

// A field as RFC 4180 writes it: quoted when `always`, or when it holds a comma, a quote, a line
// break, or starts or ends with a space or tab; quotes inside doubled.
QString csvField(const QString& value, bool always);

// What every CSV reader starts with: the file's header, its fault failing the reading. A reader
// finds its columns, requires the ones it cannot do without, then takes the rows one by one as
// they are read: the table is never held whole.
class CsvStream;

struct CsvRecords {
    QStringList header;
    Reading reading;

    // The text as UTF-8; the records the reading keeps go to `take`.
    CsvRecords(QIODevice& in, const Take& take);
    ~CsvRecords();
    // The header's column named one of `names`, or -1 (also when the file could not be read).
    int column(const QStringList& names) const;
    // False, failing the reading at the header with `why`, when one of the columns is missing; false
    // too when the reading has already failed.
    bool require(std::initializer_list<int> columns, const QString& why);
    // Hands every row after the header to `take`, in order. The first fault on the way (a row
    // whose number of fields differs from the header's, a stray or unclosed quote) fails the
    // reading, which drops the records taken before it.
    void each(const std::function<void(const CsvRow&)>& take);

private:
    std::unique_ptr<CsvStream> stream_;
};

// The row's field in a column, empty for a column the header lacks (-1).
QString fieldOf(const CsvRow& row, int column);

} // namespace formats
