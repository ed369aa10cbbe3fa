// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/csv_table.h"

#include "formats/text.h"

#include <QCoreApplication>

#include <csv.h>

namespace formats {

namespace {

// libcsv's state before a row's first character (its ROW_NOT_BEGUN).
constexpr int kRowNotBegun = 0;

struct Parse {
    CsvTable* table;
    QStringList fields;
    int line = 0;       // the line being fed
    int rowLine = 0;    // where the row under way began
    int fieldsEnded = 0; // fields ended while feeding the current line
    int maxRows = 0;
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
    p->table->rows.push_back({p->rowLine, std::move(p->fields)});
    p->fields = {};
}

} // namespace

CsvTable readCsv(const QString& text, int maxRows)
{
    CsvTable table;
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    // Spaces and tabs are data: a password may start or end with one.
    csv_set_space_func(&parser, noSpace);
    Parse p{&table, {}, 0, 0, 0, maxRows};

    const QByteArray utf8 = text.toUtf8();
    qsizetype at = 0;
    int quoteLine = 0; // where the quoted field still open at a line's end began
    // Fed a line at a time, so that every row and error knows its line.
    while (at < utf8.size() && (maxRows <= 0 || int(table.rows.size()) < maxRows)) {
        qsizetype end = utf8.indexOf('\n', at);
        end = end < 0 ? utf8.size() : end + 1;
        ++p.line;
        const bool rowWasOpen = parser.pstate != kRowNotBegun;
        if (!rowWasOpen)
            p.rowLine = p.line;
        p.fieldsEnded = 0;
        const size_t len = size_t(end - at);
        if (csv_parse(&parser, utf8.constData() + at, len, onField, onRow, &p) != len) {
            table.error = QCoreApplication::translate("formats", "a quote inside a field that is not quoted, or text after a closing quote");
            table.line = p.line;
            break;
        }
        if (parser.pstate != kRowNotBegun && (!rowWasOpen || p.fieldsEnded > 0 || quoteLine == 0))
            quoteLine = p.line;
        if (parser.pstate == kRowNotBegun)
            quoteLine = 0;
        at = end;
    }
    if (table.error.isEmpty() && (maxRows <= 0 || int(table.rows.size()) < maxRows)
        && csv_fini(&parser, onField, onRow, &p) != 0) {
        table.error = QCoreApplication::translate("formats", "a quoted field is never closed (its closing quote is missing)");
        table.line = quoteLine > 0 ? quoteLine : p.rowLine;
    }
    csv_free(&parser);

    if (table.error.isEmpty() && maxRows <= 0 && !table.rows.empty()) {
        const qsizetype width = table.rows.front().fields.size();
        for (const CsvRow& row : table.rows)
            if (row.fields.size() != width) {
                table.error = QCoreApplication::translate("formats", "%1 fields where the header has %2").arg(row.fields.size()).arg(width);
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
        table.error = QCoreApplication::translate("formats", "the file is empty");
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
    : table(readCsvFile(bytes))
{
    if (!table.error.isEmpty())
        reading.fail(table.line, table.error);
}

int CsvRecords::column(const QStringList& names) const
{
    return table.rows.empty() ? -1 : formats::column(table.rows.front().fields, names);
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

std::span<const CsvRow> CsvRecords::rows() const
{
    return table.rows.empty() ? std::span<const CsvRow>() : std::span<const CsvRow>(table.rows).subspan(1);
}

QString fieldOf(const CsvRow& row, int column)
{
    return column < 0 ? QString() : row.fields[column];
}

} // namespace formats
