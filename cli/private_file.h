// SPDX-License-Identifier: GPL-3.0-or-later
// Files vorbel-cli writes that hold what only the user may read.
#pragma once

#include <QByteArray>
#include <QString>

namespace cli {

// Writes the whole of `bytes` to a new file of mode 0600: created only when no file has the name,
// or (replace) written beside it and renamed over it, so no one else can read it while it is
// written and a failure leaves no half file. Empty on success, else why not.
QString writeNewFile(const QString& path, const QByteArray& bytes, bool replace);

} // namespace cli
