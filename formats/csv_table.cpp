// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/csv_table.h"

#include "formats/text.h"

#include <QCoreApplication>

#include <csv.h>

#include <functional>

namespace formats {

namespace {

// libcsv's state before a row's first character (its ROW_NOT_BEGUN).
constexpr int kRowNotBegun = 0;

// Takes each row as it is read; false stops the reading.
using RowSink = std::function<bool(CsvRow&&)>;

struct Parse {
    const RowSink* sink;
    QStringList fields;
    int line = 0;       // the line being fed
    int rowLine = 0;    // where the row under way began
    int fieldsEnded = 0; // fields ended while feeding the current line
    bool stopped = false;
};

struct Fault {
    QString error;
    int line = 0;
};

int noSpace(unsigned char)
{
    return 0;
}

void onField(void* s, size_t len, void* data)
{
    auto* p = static_cast<Parse*>(data);
    p->fields.append(QString::fromUtf8(static_cast<const char*>(s), qsizetype(len)));
    ++p->fieldsEnded;
}

void onRow(int, void* data)
{
    auto* p = static_cast<Parse*>(data);
    if (!p->stopped && !(*p->sink)(CsvRow{p->rowLine, std::move(p->fields)}))
        p->stopped = true;
    p->fields = {};
}

// Reads the UTF-8 text row by row into `sink`, keeping nothing; the fault met first, if any.
Fault parseCsv(const QByteArray& utf8, const RowSink& sink)
{
    Fault fault;
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    // Spaces and tabs are data: a password may start or end with one.
    csv_set_space_func(&parser, noSpace);
    Parse p{&sink, {}, 0, 0, 0, false};

    qsizetype at = 0;
    int quoteLine = 0; // where the quoted field still open at a line's end began
    // Fed a line at a time, so that every row and error knows its line.
    while (at < utf8.size() && !p.stopped) {
        qsizetype end = utf8.indexOf('\n', at);
        end = end < 0 ? utf8.size() : end + 1;
        ++p.line;
        const bool rowWasOpen = parser.pstate != kRowNotBegun;
        if (!rowWasOpen)
            p.rowLine = p.line;
        p.fieldsEnded = 0;
        const size_t len = size_t(end - at);
        if (csv_parse(&parser, utf8.constData() + at, len, onField, onRow, &p) != len) {
            fault.error = QCoreApplication::translate("formats", "a quote inside a field that is not quoted, or text after a closing quote");
            fault.line = p.line;
            break;
        }
        if (parser.pstate != kRowNotBegun && (!rowWasOpen || p.fieldsEnded > 0 || quoteLine == 0))
            quoteLine = p.line;
        if (parser.pstate == kRowNotBegun)
            quoteLine = 0;
        at = end;
    }
    if (fault.error.isEmpty() && !p.stopped && csv_fini(&parser, onField, onRow, &p) != 0) {
        fault.error = QCoreApplication::translate("formats", "a quoted field is never closed (its closing quote is missing)");
        fault.line = quoteLine > 0 ? quoteLine : p.rowLine;
    }
    csv_free(&parser);
    return fault;
}

QString widthFault(const CsvRow& row, qsizetype width)
{
    return QCoreApplication::translate("formats", "%1 fields where the header has %2").arg(row.fields.size()).arg(width);
}

QString emptyFile()
{
    return QCoreApplication::translate("formats", "the file is empty");
}

} // namespace

CsvTable readCsv(const QString& text, int maxRows)
{
    CsvTable table;
    const RowSink keep = [&](CsvRow&& row) {
        table.rows.push_back(std::move(row));
        return maxRows <= 0 || int(table.rows.size()) < maxRows;
    };
    const Fault fault = parseCsv(text.toUtf8(), keep);
    table.error = fault.error;
    table.line = fault.line;

    if (table.error.isEmpty() && maxRows <= 0 && !table.rows.empty()) {
        const qsizetype width = table.rows.front().fields.size();
        for (const CsvRow& row : table.rows)
            if (row.fields.size() != width) {
                table.error = widthFault(row, width);
                table.line = row.line;
                break;
            }
    }
    if (!table.error.isEmpty())
        table.rows.clear();
    return table;
}

CsvTable readCsvFile(const QByteArray& bytes)
{
    const Text t = decode(bytes);
    if (!t.error.isEmpty()) {
        CsvTable table;
        table.error = t.error;
        table.line = t.line;
        return table;
    }
    CsvTable table = readCsv(t.text);
    if (table.error.isEmpty() && table.rows.empty()) {
        table.error = emptyFile();
        table.line = 1;
    }
    return table;
}

int column(const QStringList& header, const QStringList& names)
{
    for (qsizetype i = 0; i < header.size(); ++i)
        for (const QString& n : names)
            if (header[i].trimmed().compare(n, Qt::CaseInsensitive) == 0)
                return int(i);
    return -1;
}

QString csvField(const QString& value, bool always)
{
    const bool quote = always || value.contains(u',') || value.contains(u'"') || value.contains(u'\n')
                       || value.contains(u'\r')
                       || (!value.isEmpty() && (value.front() == u' ' || value.front() == u'\t'
                                                || value.back() == u' ' || value.back() == u'\t'));
    if (!quote)
        return value;
    QString out = value;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

CsvRecords::CsvRecords(const QByteArray& bytes)
{
    {
        const Text t = decode(bytes);
        if (!t.error.isEmpty()) {
            reading.fail(t.line, t.error);
            return;
        }
        utf8_ = t.text.toUtf8();
    } // the decoded text goes now: the rows are read from the UTF-8 copy
    bool found = false;
    const RowSink first = [&](CsvRow&& row) {
        header = std::move(row.fields);
        found = true;
        return false;
    };
    if (const Fault fault = parseCsv(utf8_, first); !fault.error.isEmpty())
        reading.fail(fault.line, fault.error);
    else if (!found)
        reading.fail(1, emptyFile());
}

int CsvRecords::column(const QStringList& names) const
{
    return reading.ok() ? formats::column(header, names) : -1;
}

bool CsvRecords::require(std::initializer_list<int> columns, const QString& why)
{
    if (!reading.ok())
        return false;
    for (int c : columns)
        if (c < 0) {
            reading.fail(1, why);
            return false;
        }
    return true;
}

void CsvRecords::each(const std::function<void(const CsvRow&)>& take)
{
    if (!reading.ok())
        return;
    bool atHeader = true;
    Fault wrongWidth;
    const RowSink sink = [&](CsvRow&& row) {
        if (atHeader) {
            atHeader = false;
            return true;
        }
        if (row.fields.size() != header.size()) {
            wrongWidth = {widthFault(row, header.size()), row.line};
            return false;
        }
        take(row);
        return reading.ok();
    };
    const Fault fault = parseCsv(utf8_, sink);
    utf8_ = {};
    if (!wrongWidth.error.isEmpty())
        reading.fail(wrongWidth.line, wrongWidth.error);
    else if (!fault.error.isEmpty() && reading.ok())
        reading.fail(fault.line, fault.error);
}

QString fieldOf(const CsvRow& row, int column)
{
    return column < 0 ? QString() : row.fields[column];
}

} // namespace formats
