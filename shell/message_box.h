// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one way of telling the user something.
#pragma once

#include <QString>

namespace shell {

enum class Buttons { Ok = 0, OkCancel = 1 };

inline constexpr int kAnswerOk = 0;
inline constexpr int kAnswerCancel = 1;

// No owner, modal for the whole program, caption "信息：", no icon. Answers 0 for OK and 1 for
// Cancel; with OK + Cancel, Esc and the close box answer Cancel.
int messageBox(const QString& text, Buttons buttons = Buttons::Ok);

// Narrowest content width of a box, so its title bar shows the caption whatever the text.
inline constexpr int kMessageBoxMinimumWidth = 200;

// objectName of every box, so tests can find and answer it.
inline constexpr const char* kMessageBoxObjectName = "vorbel_message_box";

}  // namespace shell
