// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/private_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

// With replace, mkostemp swaps the six X's for a unique suffix and creates that file beside the
// target. Without it, O_EXCL makes open fail with EEXIST when the name exists, and that error's
// text is returned.
QString writeNewFile(const QString& path, const QByteArray& bytes, bool replace)
{
    const QByteArray name = QFile::encodeName(path);
    QByteArray written = name;
    int fd = -1;
    if (replace) {
        written += ".XXXXXX";
        fd = ::mkostemp(written.data(), O_CLOEXEC);
    } else {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    // Sets the mode to exactly 0600, whatever the umask did to open's mode.
    int error = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    for (qsizetype at = 0; error == 0 && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + at, std::size_t(bytes.size() - at));
        // A short write advances `at` and the loop goes on; EINTR writes again from the same
        // place.
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) at += n;
    }
    // The data reaches the disk before the rename, so the name never points at an unwritten file.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && replace && ::rename(written.constData(), name.constData()) != 0) error = errno;
    // Without replace, `written` is the target name itself, so the file this call created is
    // removed.
    if (error != 0) {
        ::unlink(written.constData());
        return QString::fromLocal8Bit(std::strerror(error));
    }
    return {};
}

} // namespace cli
