// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/book_handover.h"

#include "accounts/shared_folder.h"
#include "book/main_window.h"
#include "shell/message_box.h"
#include "shell/daily_backup.h"
#include "shell/store_problem.h"
#include "signin/login_window.h"

#include <QTimer>

namespace app {

namespace {

// Copies a sync program left beside the store, and this computer's own copy, merged in before the
// book loads. True when that changed the store.
bool foldInCopies(const std::string& storePath)
{
    shell::StoreAction action;
    store::Connection c;
    if (!c.open(storePath, store::kDatabasePassword) || c.isReadOnly())
        return false;
    return accounts::shared::foldIn(c, storePath).merged;
}

}  // namespace

void leadToTheBook(signin::LoginWindow& login)
{
    login.leadTo([&login]() -> signin::OpenedBook {
        const bool merged = foldInCopies(store::storePath(login.programDir().bytes()));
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
        // Told once the book is up.
        if (merged)
            QTimer::singleShot(0, book, [] { shell::messageBox(QStringLiteral("已合并另一台电脑上的更改。")); });
        return {book, store::Failure::None};
    });
}

}  // namespace app
