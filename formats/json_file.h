// SPDX-License-Identifier: GPL-3.0-or-later
// A JSON file read for the JSON readers.
#pragma once

#include "formats/record.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QIODevice>
#include <QJsonValue>

#include <functional>

namespace formats {

// A JSON document read from a device (UTF-8) and never held whole: the elements of one array, the
// root itself when `member` is empty, else the root object's member of that name, are handed to
// `element` one by one as they are read; the document returned holds everything else, that array
// with a null in each element's place. When the text is not JSON, or nests arrays and objects deeper
// than any export does, a null document and `r` failed at the line of the first fault met. Every
// number is a string holding the number's literal text, as the file wrote it: a password
// 12345678901234567890 or 0.1 comes back digit for digit.
QJsonDocument readJsonStream(QIODevice& in, const QString& member, const std::function<void(const QJsonValue&)>& element,
                             Reading& r);

// A value where text belongs: a string as it is, a number's literal text, true or false; empty
// for null, an array or an object.
QString jsonText(const QJsonValue& v);
// A value where a small number belongs (a type code), 0 when it is none.
int jsonInt(const QJsonValue& v);

} // namespace formats
