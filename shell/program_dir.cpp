// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/program_dir.h"

#include "shell/message_box.h"

#include <QFile>

#include <cstdlib>

namespace shell {

// encodeName gives the bytes the system uses for the name, so later paths never need to round-trip
// through QString.
DirPath::DirPath(const QString& path) : bytes_(QFile::encodeName(path).toStdString()) {}

std::string DirPath::file(std::string_view name) const
{
    std::string path = bytes_;
    // A slash is added only when one is missing: "/opt/x" and "/opt/x/" both give
    // "/opt/x/skin.ini"; an empty directory gives "/skin.ini".
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

QString DirPath::text() const
{
    return QFile::decodeName(QByteArray::fromStdString(bytes_));
}

QString unknownDirectoryText()
{
    return QStringLiteral("无法确定程序目录，程序将退出。");
}

DirPath programDirectory()
{
    const Choice choice = store::programDirectoryByRule();
    // An empty directory means the rule found no usable one.
    if (choice.directory.empty()) {
        messageBox(unknownDirectoryText());
        std::exit(-1);
    }
    return DirPath(choice.directory);
}

}  // namespace shell
