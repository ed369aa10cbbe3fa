// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/windows.h"

#include "book/main_window.h"
#include "signin/login_window.h"

#include <QApplication>

namespace testsupport {

book::MainWindow* theBook()
{
    // Returns the first visible MainWindow among the top-level widgets; hidden ones are passed
    // over, and nullptr means none is showing.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<book::MainWindow*>(w); b && b->isVisible()) return b;
    return nullptr;
}

void signIn(signin::LoginWindow& login, const QString& name, const QString& password)
{
    login.用户名_编辑框->setText(name);
    login.口令_编辑框->setText(password);
    // click() emits the same signals a user's click on the button would.
    login.登陆_按钮->click();
}

}  // namespace testsupport
