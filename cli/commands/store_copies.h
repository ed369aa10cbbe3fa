// SPDX-License-Identifier: GPL-3.0-or-later
// What backup, restore and check share: paths as the system names them and as the user reads them,
// and a check's problems on one line.
#pragma once

#include "store/backup.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <string>

namespace cli::copies {

namespace backup = store::backup;

inline std::string bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

inline QString path(const std::string& bytes)
{
    return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(bytes)));
}

inline QString problems(const backup::Check& c)
{
    QStringList lines;
    for (const std::string& p : c.problems)
        lines << QString::fromStdString(p);
    return lines.join(QStringLiteral("; "));
}

}  // namespace cli::copies
