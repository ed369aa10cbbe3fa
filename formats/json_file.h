// SPDX-License-Identifier: GPL-3.0-or-later
// A JSON file's bytes as a document, for the JSON readers.
#pragma once

#include "formats/record.h"

#include <QByteArray>
#include <QJsonDocument>

namespace formats {

// The document the bytes hold (decoded as text.h says); when they are not text or not JSON, a null
// document and `r` failed at the line of the fault.
QJsonDocument readJsonFile(const QByteArray& bytes, Reading& r);

} // namespace formats
