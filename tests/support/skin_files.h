// SPDX-License-Identifier: GPL-3.0-or-later
// File helpers shared by the skin tests.
#pragma once

#include "skin/skin_data.h"

#include <QByteArray>
#include <QString>

namespace testsupport {

QString buildDir();  // VORBEL_BUILD_DIR, set by CTest
QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray bytesOf(skin_data::Bytes b);  // empty for no data
QString fnv(const QByteArray& bytes);    // short fingerprint for comparing file contents
// The user.DOSATTRIB value of a file; "unsupported" where the file system has no user attributes.
QByteArray dosAttributes(const QString& path);

}  // namespace testsupport
