// SPDX-License-Identifier: GPL-3.0-or-later
// Files of other password managers and of this program's own export: one reader or writer per
// format (each in a file of its own that knows nothing of the others), detection of a file's
// format from its header or structure, and the names the command line uses.
#pragma once

#include "formats/input.h"
#include "formats/record.h"
#include "formats/text.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace formats {

enum class Format { Csv, KeepassxcCsv, KeepassXml, BitwardenCsv, BitwardenJson, ChromeCsv, FirefoxCsv, Json };

// "csv", "keepassxc-csv", "keepass-xml", "bitwarden-csv", "bitwarden-json", "chrome-csv",
// "firefox-csv", "json".
QString formatName(Format f);
std::optional<Format> formatNamed(const QString& name);

// What the file's start says it is: XML is KeePass's, a JSON object Bitwarden's, a JSON array our
// own, and a CSV is told by its header, any other header being the generic `csv`. Empty when the
// bytes are no text.
std::optional<Format> detect(const QByteArray& bytes);

// Reads a whole file in the given format (or the detected one). `Reading::error` says why a file
// could not be read whole; then it gives no records.
Reading read(const QByteArray& bytes, std::optional<Format> format = std::nullopt, const Options& options = {});

// The same from a file read a piece at a time: `in` started as its format needs (startRaw for
// XML, which names its own encoding, start otherwise), the format told from the text when not
// given. Each record goes to `take` as it is read; a failed reading, or an `in` that stopped with
// an error, means nothing taken is to be used.
Reading read(Input& in, std::optional<Format> format, const Options& options, const Take& take);

// The readers, one per format, on the text as UTF-8 (XML: the bytes as they are).
Reading readOwnCsv(QIODevice& in, const Take& take); // also any CSV whose header names its columns
Reading readKeepassxcCsv(QIODevice& in, const Take& take);
Reading readKeepassXml(QIODevice& in, const Take& take);
Reading readKeepassXml(const QByteArray& bytes);
Reading readBitwardenCsv(QIODevice& in, const Take& take);
Reading readBitwardenJson(QIODevice& in, const Options& options, const Take& take);
Reading readChromeCsv(QIODevice& in, const Take& take);
Reading readFirefoxCsv(QIODevice& in, const Take& take);
Reading readJson(QIODevice& in, const Take& take);

// The writers. Own CSV: header 编号,用户名,口令,备注, every text quoted, CRLF line ends, UTF-8
// with a BOM or GB18030 (see text.h); the number bare unless it needs quoting.
QByteArray writeOwnCsv(const std::vector<Record>& records, Output encoding = Output::Utf8Bom);
// KeePass 2 XML, one group named `group` holding every entry (Title = titleOf, URL = the note's
// first web address). Empty, with *error set, when a text holds a control character that XML
// cannot carry.
QByteArray writeKeepassXml(const std::vector<Record>& records, const QString& group, QString* error = nullptr);
// Bitwarden's CSV: type login, name = titleOf, login_uri = the note's first web address.
QByteArray writeBitwardenCsv(const std::vector<Record>& records);
// A JSON array of objects with id, account, password and note.
QByteArray writeJson(const std::vector<Record>& records);

} // namespace formats
