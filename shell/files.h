// Small files beside the program.
#pragma once

#include <QByteArray>
#include <QString>

namespace shell {

// At most `limit` bytes from the start of a regular file; empty when there is none or it cannot
// be read. Never waits on a pipe or device that has taken the file's name.
QByteArray readSmallFile(const QString& path, qint64 limit);

// Replaces the file `path` with `bytes` (mode 0600 when it is new): the bytes go to a temporary
// file in the same directory, which is then renamed over the name. A link of that name is
// replaced, never followed; an old file is either kept whole or replaced whole. False when the
// file could not be written; the temporary file is then gone.
bool replaceFile(const QString& path, const QByteArray& bytes);

}  // namespace shell
