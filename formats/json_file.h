// SPDX-License-Identifier: GPL-3.0-or-later
// A JSON file's bytes as a document, for the JSON readers.
#pragma once

#include "formats/record.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace formats {

// The document the bytes hold (decoded as text.h says); when they are not text or not JSON, or
// nest arrays and objects deeper than any export does, a null document and `r` failed at the line
// of the fault. Every number in the document is a string holding the number's literal text, as
// the file wrote it: a password 12345678901234567890 or 0.1 comes back digit for digit.
QJsonDocument readJsonFile(const QByteArray& bytes, Reading& r);

// A value where text belongs: a string as it is, a number's literal text, true or false; empty
// for null, an array or an object.
QString jsonText(const QJsonValue& v);
// A value where a small number belongs (a type code), 0 when it is none.
int jsonInt(const QJsonValue& v);

} // namespace formats
