// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/book_handover.h"

#include "book/main_window.h"
#include "shell/daily_backup.h"
#include "shell/store_problem.h"
#include "signin/login_window.h"

namespace app {

void leadToTheBook(signin::LoginWindow& login)
{
    login.leadTo([&login]() -> signin::OpenedBook {
        book::LoginLink link;
        link.userName = login.用户名_编辑框->text();
        link.comeBack = [&login] { login.comeBack(); };
        auto* book = new book::MainWindow(login.programDir(), std::move(link));
        if (const store::Failure failure = book->loadFailure(); shell::isStoreProblem(failure)) {
            delete book;
            return {nullptr, failure};
        }
        // The day's copy waits for the book's first frame, so the sign-in never waits for it.
        shell::DailyBackup::of(&login).afterSignIn(store::storePath(login.programDir().bytes()), book);
        return {book, store::Failure::None};
    });
}

}  // namespace app
