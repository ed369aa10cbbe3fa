#include "cli/store_location.h"

#include "store/new_store.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#ifndef VORBEL_INSTALLED_BINDIR
#define VORBEL_INSTALLED_BINDIR ""
#endif

namespace cli {

QString defaultStorePath()
{
    const QString folder = QCoreApplication::applicationDirPath();
    if (folder.isEmpty()) return {};
    const QByteArray folderBytes = QFile::encodeName(folder);
    // The package's own folder is never written, even by a user who could (root).
    if (folderBytes != VORBEL_INSTALLED_BINDIR && ::access(folderBytes.constData(), W_OK) == 0)
        return QFile::decodeName(QByteArray::fromStdString(store::storePath(folderBytes.toStdString())));
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) return {};
    const QString data = base + QStringLiteral("/vorbel");
    const QByteArray dataBytes = QFile::encodeName(data);
    const bool existed = QFileInfo::exists(data);
    if (!existed) {
        // The folder holds the user's passwords: made for the user alone.
        QDir().mkpath(data);
        ::chmod(dataBytes.constData(), 0700);
    }
    const std::string path = store::storePath(dataBytes.toStdString());
    store::writeEmptyStore(path);
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace cli
