// SPDX-License-Identifier: GPL-3.0-or-later
// Reaching the windows of a running journey the way a user does.
#pragma once

#include <QString>

namespace book { class MainWindow; }
namespace signin { class LoginWindow; }

namespace testsupport {

book::MainWindow* theBook();  // the visible main window, if any
// Types the name and password into the login window and clicks "登陆".
void signIn(signin::LoginWindow& login, const QString& name, const QString& password);

}  // namespace testsupport
