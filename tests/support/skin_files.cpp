// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/skin_files.h"

#include <QFile>

#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>

namespace testsupport {

// Empty when the variable is not set.
QString buildDir() { return QString::fromLocal8Bit(qgetenv("VORBEL_BUILD_DIR")); }

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only when the whole array was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray bytesOf(skin_data::Bytes b)
{
    // A null data pointer gives an empty array instead of reading from it.
    return b.data ? QByteArray(reinterpret_cast<const char*>(b.data), b.size) : QByteArray();
}

QString fnv(const QByteArray& bytes)
{
    // 32-bit FNV-1a: each byte is XORed in and then multiplied, wrapping modulo 2^32. The result
    // is shown as 8 lower-case hex digits, so empty input gives "811c9dc5".
    std::uint32_t h = 2166136261u;
    for (char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return QString::asprintf("%08x", h);
}

QByteArray dosAttributes(const QString& path)
{
    char value[64];
    // Reads the attribute into a 64-byte buffer. A filesystem without extended attributes
    // (ENOTSUP) gives "unsupported", while any other failure, such as a missing attribute or a
    // value longer than 64 bytes, gives an empty array.
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), "user.DOSATTRIB", value, sizeof value);
    if (n < 0)
        return errno == ENOTSUP ? QByteArray("unsupported") : QByteArray();
    return QByteArray(value, static_cast<int>(n));
}

}  // namespace testsupport
