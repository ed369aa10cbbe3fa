// SPDX-License-Identifier: GPL-3.0-or-later
// Small files beside the program. Paths are the bytes the system names them by.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <string>

namespace shell {

// Writes all `size` bytes to `fd`, going on after interrupted or short writes.
bool writeAll(int fd, const void* data, std::size_t size);

// At most `limit` bytes from the start of a regular file; empty when there is none or it cannot
// be read. Never waits on a pipe or device that has taken the file's name.
QByteArray readSmallFile(const std::string& path, qint64 limit);

// Replaces the file `path` with `bytes`: the bytes go to a temporary file in the same directory,
// which is then renamed over the name. A regular file keeps its mode; anything else (nothing,
// a link) gives 0600. A link of that name is
// replaced, never followed; an old file is either kept whole or replaced whole. False when the
// file could not be written; the temporary file is then gone.
bool replaceFile(const std::string& path, const QByteArray& bytes);

}  // namespace shell
