// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/csv_table.h"

#include "formats/text.h"

#include <QCoreApplication>

#include <csv.h>

#include <QBuffer>

#include <deque>
#include <functional>

namespace formats {

// The first fault a stream meets and the line it was found on; an empty error means none was met.
struct CsvFault {
    QString error;
    int line = 0;
};

namespace {

// libcsv's state before a row's first character (its ROW_NOT_BEGUN).
constexpr int kRowNotBegun = 0;

// libcsv's space test: it answers no for every character, so libcsv strips nothing from around a
// field.
int noSpace(unsigned char)
{
    return 0;
}

} // namespace

// libcsv fed a line at a time from the device, so that every row and error knows its line; the
// rows it ends wait in `ready` to be taken one by one.
class CsvStream {
public:
    // CSV_STRICT makes csv_parse stop at a stray quote or at text after a closing quote;
    // CSV_STRICT_FINI makes csv_fini fail while a quoted field is still open.
    explicit CsvStream(QIODevice& in) : in_(in)
    {
        csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI);
        // Spaces and tabs are data: a password may start or end with one.
        csv_set_space_func(&parser_, noSpace);
    }
    // The parser owns buffers that csv_free releases, so a copy would release them twice; copying
    // is therefore deleted.
    ~CsvStream() { csv_free(&parser_); }
    CsvStream(const CsvStream&) = delete;
    CsvStream& operator=(const CsvStream&) = delete;

    // The next row; false at the end or at the first fault (`fault`).
    bool next(CsvRow& row)
    {
        // A line that ends inside a quoted field ends no row, so lines are fed until a row is
        // ready or feeding stops. Rows ended before a fault are still handed out before false is
        // returned.
        while (ready_.empty() && !ended_)
            feedLine();
        if (ready_.empty())
            return false;
        row = std::move(ready_.front());
        ready_.pop_front();
        return true;
    }

    CsvFault fault;

private:
    // Called by libcsv for each ended field, with `this` as data; the field's bytes are taken as
    // UTF-8, and the count lets feedLine see whether a field closed on the current line.
    static void onField(void* s, size_t len, void* data)
    {
        auto* p = static_cast<CsvStream*>(data);
        p->fields_.append(QString::fromUtf8(static_cast<const char*>(s), qsizetype(len)));
        ++p->fieldsEnded_;
    }

    static void onRow(int, void* data)
    {
        auto* p = static_cast<CsvStream*>(data);
        p->ready_.push_back(CsvRow{p->rowLine_, std::move(p->fields_)});
        p->fields_ = {};
    }

    // Feeds exactly one line, its '\n' included. Bytes before at_ are already fed; when no '\n'
    // lies ahead, they are dropped, up to 64 KiB more is read, and only the new bytes are searched
    // for a '\n'.
    void feedLine()
    {
        qsizetype end = buf_.indexOf('\n', at_);
        while (end < 0 && !inEnded_) {
            if (at_ > 0) {
                buf_.remove(0, at_);
                at_ = 0;
            }
            const qsizetype searched = buf_.size();
            const QByteArray more = in_.read(64 * 1024);
            inEnded_ = more.isEmpty();
            buf_ += more;
            end = buf_.indexOf('\n', searched);
        }
        // At the device's end, the rest of the buffer counts as the last line; when nothing is
        // left at all, parsing is finished instead.
        end = end < 0 ? buf_.size() : end + 1;
        if (end == at_) {
            finish();
            return;
        }
        ++line_;
        // pstate tells whether the previous line left a row open; only a line that starts a new
        // row sets rowLine_.
        const bool rowWasOpen = parser_.pstate != kRowNotBegun;
        if (!rowWasOpen)
            rowLine_ = line_;
        fieldsEnded_ = 0;
        const size_t len = size_t(end - at_);
        // csv_parse returns how many bytes it took; in strict mode, fewer than were given means it
        // stopped at a bad quote.
        if (csv_parse(&parser_, buf_.constData() + at_, len, onField, onRow, this) != len) {
            fault.error = QCoreApplication::translate("formats", "a quote inside a field that is not quoted, or text after a closing quote");
            fault.line = line_;
            ended_ = true;
            return;
        }
        if (parser_.pstate != kRowNotBegun && (!rowWasOpen || fieldsEnded_ > 0 || quoteLine_ == 0))
            quoteLine_ = line_;
        if (parser_.pstate == kRowNotBegun)
            quoteLine_ = 0;
        at_ = end;
    }

    // csv_fini ends a last row that has no line break after it; it fails only for an unclosed
    // quote, which is reported where that quote's field began, or else where the row began.
    void finish()
    {
        ended_ = true;
        if (csv_fini(&parser_, onField, onRow, this) != 0) {
            fault.error = QCoreApplication::translate("formats", "a quoted field is never closed (its closing quote is missing)");
            fault.line = quoteLine_ > 0 ? quoteLine_ : rowLine_;
        }
    }

    QIODevice& in_;
    csv_parser parser_;
    // Bytes read from the device; only those from at_ on are still to be fed.
    QByteArray buf_;
    qsizetype at_ = 0;
    // inEnded_: the device gave nothing more. ended_: no more lines will be fed, after the end or
    // after a fault.
    bool inEnded_ = false, ended_ = false;
    std::deque<CsvRow> ready_;
    QStringList fields_;
    int line_ = 0;        // the line being fed
    int rowLine_ = 0;     // where the row under way began
    int fieldsEnded_ = 0; // fields ended while feeding the current line
    int quoteLine_ = 0;   // where the quoted field still open at a line's end began
};

namespace {

QString widthFault(const CsvRow& row, qsizetype width)
{
    return QCoreApplication::translate("formats", "%1 fields where the header has %2").arg(row.fields.size()).arg(width);
}

QString emptyFile()
{
    return QCoreApplication::translate("formats", "the file is empty");
}

} // namespace

// The text is turned back into UTF-8 behind a buffer, so the same line-by-line parser reads it.
// With maxRows 1, only the header row is read, which is all that format detection needs.
CsvTable readCsv(const QString& text, int maxRows)
{
    CsvTable table;
    QByteArray utf8 = text.toUtf8();
    QBuffer in(&utf8);
    in.open(QIODevice::ReadOnly);
    CsvStream stream(in);
    CsvRow row;
    while ((maxRows <= 0 || int(table.rows.size()) < maxRows) && stream.next(row))
        table.rows.push_back(std::move(row));
    table.error = stream.fault.error;
    table.line = stream.fault.line;

    // The width check needs every row, so it runs only when nothing was cut off; the first row,
    // the header, sets the width.
    if (table.error.isEmpty() && maxRows <= 0 && !table.rows.empty()) {
        const qsizetype width = table.rows.front().fields.size();
        for (const CsvRow& r : table.rows)
            if (r.fields.size() != width) {
                table.error = widthFault(r, width);
                table.line = r.line;
                break;
            }
    }
    // A table with an error gives no rows at all, so callers never use part of a file.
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
    // Text with no rows and no fault means the file is empty or holds only blank lines.
    CsvTable table = readCsv(t.text);
    if (table.error.isEmpty() && table.rows.empty()) {
        table.error = emptyFile();
        table.line = 1;
    }
    return table;
}

// Header order wins over the order of the names: with header "Url,Name" and names {"name","url"},
// the result is 0.
int column(const QStringList& header, const QStringList& names)
{
    for (qsizetype i = 0; i < header.size(); ++i)
        for (const QString& n : names)
            if (header[i].trimmed().compare(n, Qt::CaseInsensitive) == 0)
                return int(i);
    return -1;
}

// For example, `a"b` becomes `"a""b"` and ` x` becomes `" x"`, so a reader that trims spaces still
// keeps them.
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

CsvRecords::CsvRecords(QIODevice& in, const Take& take) : stream_(std::make_unique<CsvStream>(in))
{
    reading.take = take;
    CsvRow row;
    if (stream_->next(row))
        header = std::move(row.fields);
    else if (!stream_->fault.error.isEmpty())
        reading.fail(stream_->fault.line, stream_->fault.error);
    else
        reading.fail(1, emptyFile());
}

CsvRecords::~CsvRecords() = default;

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

// Every row is checked against the header's width before `take` sees it, so fieldOf can index any
// column the header has. A fault of the stream is recorded only when the reading has not already
// failed, so the first fault is the one that stays.
void CsvRecords::each(const std::function<void(const CsvRow&)>& take)
{
    CsvRow row;
    while (reading.ok() && stream_->next(row)) {
        if (row.fields.size() != header.size()) {
            reading.fail(row.line, widthFault(row, header.size()));
            return;
        }
        take(row);
    }
    if (!stream_->fault.error.isEmpty() && reading.ok())
        reading.fail(stream_->fault.line, stream_->fault.error);
}

QString fieldOf(const CsvRow& row, int column)
{
    // The index is not bounds-checked; a valid column from the header is in range because each
    // rejects rows of another width.
    return column < 0 ? QString() : row.fields[column];
}

} // namespace formats
