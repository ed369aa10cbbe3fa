// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/book_handover.h"

#include "book/main_window.h"
#include "shell/store_problem.h"
#include "signin/login_window.h"

namespace app {

void leadToTheBook(signin::LoginWindow& login)
{
    login.leadTo([&login]() -> signin::OpenedBook {
        book::LoginLink link;
        link.userName = [&login] { return login.用户名_编辑框->text(); };
        link.comeBack = [&login] { login.comeBack(); };
        auto* book = new book::MainWindow(login.programDir(), std::move(link));
        if (const store::Failure failure = book->loadFailure(); shell::isStoreProblem(failure)) {
            delete book;
            return {nullptr, failure};
        }
        return {book, store::Failure::None};
    });
}

}  // namespace app
