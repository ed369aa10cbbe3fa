// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over from sign-in to the book: the one place where the login window and the main
// window meet.
#pragma once

namespace signin { class LoginWindow; }

namespace app {

// An accepted sign-in at `login` opens the signed-in user's main window; its "返回" comes back to
// `login`, which lives as long as any book it opened.
void leadToTheBook(signin::LoginWindow& login);

}  // namespace app
