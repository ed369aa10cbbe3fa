// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/formats.h"

#include "formats/csv_table.h"

#include <QBuffer>
#include <QCoreApplication>

#include <limits>

namespace formats {

namespace {

struct Named {
    Format format;
    const char* name;
};

constexpr qsizetype kDetectBytes = 64 * 1024;

// formatName and formatNamed both scan this table, so a name and its format stay paired both ways.
constexpr Named kNames[] = {
    {Format::Csv, "csv"},
    {Format::KeepassxcCsv, "keepassxc-csv"},
    {Format::KeepassXml, "keepass-xml"},
    {Format::BitwardenCsv, "bitwarden-csv"},
    {Format::BitwardenJson, "bitwarden-json"},
    {Format::ChromeCsv, "chrome-csv"},
    {Format::FirefoxCsv, "firefox-csv"},
    {Format::Json, "json"},
};

// The tests run in order and the first match wins. Chrome also needs exactly four columns, or five
// with note, so "name,url,username,password,folder" is read as generic Csv.
std::optional<Format> csvFormat(const QStringList& header)
{
    auto has = [&](const char* name) { return column(header, {QString::fromLatin1(name)}) >= 0; };
    if (has("Group") && has("Title") && has("Username") && has("Password"))
        return Format::KeepassxcCsv;
    if (has("login_username") && has("login_password"))
        return Format::BitwardenCsv;
    if (has("url") && has("username") && has("password") && has("httpRealm") && has("formActionOrigin"))
        return Format::FirefoxCsv;
    if (has("name") && has("url") && has("username") && has("password")
        && header.size() == (has("note") ? 5 : 4))
        return Format::ChromeCsv;
    return Format::Csv;
}

} // namespace

QString formatName(Format f)
{
    for (const Named& n : kNames)
        if (n.format == f)
            return QString::fromLatin1(n.name);
    return {};
}

std::optional<Format> formatNamed(const QString& name)
{
    for (const Named& n : kNames)
        if (name == QLatin1String(n.name))
            return n.format;
    return std::nullopt;
}

std::optional<Format> detect(const QByteArray& bytes)
{
    // The start is enough, cut at a line's end; only when that does not decode is the whole read.
    const qsizetype cut = bytes.size() > kDetectBytes ? bytes.lastIndexOf('\n', kDetectBytes) : -1;
    Text t = decode(cut > 0 ? bytes.left(cut + 1) : bytes);
    if (!t.error.isEmpty() && cut > 0)
        t = decode(bytes);
    if (!t.error.isEmpty())
        return std::nullopt;
    // Only the first 4096 characters are trimmed and checked for `<`, `{` or `[`.
    const QString start = QStringView(t.text).left(4096).trimmed().toString();
    if (start.startsWith(u'<'))
        return Format::KeepassXml;
    if (start.startsWith(u'{'))
        return Format::BitwardenJson;
    if (start.startsWith(u'['))
        return Format::Json;
    // Only the header row is parsed; a fault or an empty text gives no rows.
    const CsvTable head = readCsv(t.text, 1);
    if (head.rows.empty())
        return Format::Csv; // its reader says what is wrong
    return csvFormat(head.rows.front().fields);
}

Reading read(Input& in, std::optional<Format> format, const Options& options, const Take& take)
{
    if (!format) {
        QByteArray start = in.peekStart();
        // Cut at a character's end when the file goes on.
        if (!in.ended()) {
            qsizetype end = start.size();
            while (end > 0 && (uchar(start[end - 1]) & 0xC0) == 0x80)
                --end;
            if (end > 0 && uchar(start[end - 1]) >= 0xC0)
                --end;
            start.truncate(end);
        }
        format = detect(start);
    }
    if (!format) {
        Reading r;
        // What is wrong with the text, when something is, says more.
        while (!in.read(64 * 1024).isEmpty()) {
        }
        r.fail(in.line, in.error.isEmpty() ? QCoreApplication::translate("formats", "not a file of a known format") : in.error);
        return r;
    }
    switch (*format) {
    case Format::Csv:
        return readOwnCsv(in, take);
    case Format::KeepassxcCsv:
        return readKeepassxcCsv(in, take);
    case Format::KeepassXml:
        return readKeepassXml(in, take);
    case Format::BitwardenCsv:
        return readBitwardenCsv(in, take);
    case Format::BitwardenJson:
        return readBitwardenJson(in, options, take);
    case Format::ChromeCsv:
        return readChromeCsv(in, take);
    case Format::FirefoxCsv:
        return readFirefoxCsv(in, take);
    case Format::Json:
        return readJson(in, take);
    }
    // Reached only for a value outside the enumerators.
    return {};
}

Reading read(const QByteArray& bytes, std::optional<Format> format, const Options& options)
{
    // QBuffer needs a QByteArray it can point to, so the const bytes are copied.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // The largest qint64 as the bound means no size limit for bytes already in memory.
    Input in(buffer, std::numeric_limits<qint64>::max());
    // KeePass XML names its own encoding, so its bytes pass through undecoded; every other format
    // is decoded with the encoding told from the text.
    if (format ? *format == Format::KeepassXml : detect(in.head()) == Format::KeepassXml)
        in.startRaw();
    else
        in.start(std::nullopt);
    Reading r = read(in, format, options, {});
    // An error from the input, such as undecodable text, replaces whatever the reader reported.
    if (!in.error.isEmpty())
        r.fail(in.line, in.error);
    return r;
}

} // namespace formats
