// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/small_disk.h"

#include <QProcess>

namespace testsupport {

SmallDisk::SmallDisk(const QString& folder)
    : folder_(folder)
{
    // Only exit status 0 counts as mounted; QProcess::execute returns -2 when mount cannot start
    // and -1 on a crash, and both leave mounted_ false.
    mounted_ = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                           QStringLiteral("size=256k"), QStringLiteral("tmpfs"), folder})
               == 0;
}

SmallDisk::~SmallDisk()
{
    // Skipped when mounting failed, so umount never runs against the plain folder.
    if (mounted_)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
}

}  // namespace testsupport
