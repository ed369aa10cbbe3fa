// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace shell {

// A write interrupted by a signal before it moved any bytes is tried again; a short write just
// moves `p` on and asks for the rest.
bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of zero counts as failure as well as an error, so the loop can never spin
        // without making progress.
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

QByteArray readSmallFile(const std::string& path, qint64 limit)
{
    // O_NONBLOCK keeps the open from waiting when the name is a FIFO with no writer; O_NOCTTY
    // keeps a terminal of that name from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat st {};
    // Anything that is not a regular file gives an empty result without being read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // The buffer is sized to the limit and then cut to what arrived: a 10-byte file read with
        // a limit of 4096 gives 10 bytes, and a longer file stops at 4096.
        bytes.resize(limit);
        qint64 got = 0;
        while (got < limit) {
            const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(limit - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    return bytes;
}

bool replaceFile(const std::string& path, const QByteArray& bytes)
{
    const QByteArray target = QByteArray::fromStdString(path);
    const qsizetype slash = target.lastIndexOf('/');
    // "/dir/skin.ini" gives "/dir/.skin.ini.XXXXXX"; with no slash, lastIndexOf gives -1, so the
    // hidden temporary name lands in the current directory.
    QByteArray temp = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".XXXXXX";
    // mkstemp never reuses a name that is there, link or not.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The user's own choice of mode outlives the rewrite; a new file is the user's alone, whatever
    // the umask.
    struct stat old {};
    // lstat, not stat, so a link's target never lends its mode to the new file.
    const bool kept = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    ::fchmod(fd, kept ? old.st_mode & 07777 : 0600);
    bool ok = writeAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // A failing close can carry a delayed write error, so it counts against the rename.
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temp.constData(), target.constData()) == 0)
        return true;
    ::unlink(temp.constData());
    return false;
}

}  // namespace shell
