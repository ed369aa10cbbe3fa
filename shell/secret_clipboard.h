// SPDX-License-Identifier: GPL-3.0-or-later
// Passwords on the clipboard, marked so that clipboard managers keep them out of their history.
#pragma once

#include <QString>

class QMimeData;

namespace shell {

// The format KDE's clipboard (and managers that follow it) reads as "do not keep in history",
// and the value that says so.
inline constexpr const char* kPasswordHintFormat = "x-kde-passwordManagerHint";
inline constexpr const char* kPasswordHintSecret = "secret";

// The text as plain text, with the hint beside it.
QMimeData* secretText(const QString& text);
// Puts it on the clipboard.
void copySecret(const QString& text);

}  // namespace shell
