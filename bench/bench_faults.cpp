// SPDX-License-Identifier: GPL-3.0-or-later
// Another program holds the store: how long an action waits before the user is told, and what
// the check of the listed entry costs a change.
#include "app/book_handover.h"
#include "bench/support.h"
#include "book/main_window.h"
#include "shell/message_box.h"
#include "signin/login_window.h"
#include "store/statements.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <string>
#include <vector>

namespace {

using benchsupport::Store;

// `entries` plain entries, numbered from 1.
std::vector<benchsupport::EntrySource> plainRows(int entries)
{
    std::vector<benchsupport::EntrySource> rows;
    for (int i = 1; i <= entries; ++i)
        rows.push_back({std::to_string(i), "user" + std::to_string(i), "pw", "note"});
    return rows;
}

// The other program: holds the store's exclusive lock while it lives.
struct OtherProgram {
    store::Connection c;
    explicit OtherProgram(const Store& s)
    {
        c.open(s.path().toStdString(), store::kDatabasePassword);
        c.execute("BEGIN EXCLUSIVE");
    }
    ~OtherProgram() { c.rollback(); }
};

// From the click on the panel's "更改" to the busy message; the box is answered at once.
void BM_ChangeUntilBusyMessage(benchmark::State& state)
{
    Store s(plainRows(1000));
    book::MainWindow w(s.dir(), {QStringLiteral("bench"), [] {}});
    QElapsedTimer clock;
    qint64 toldAfter = -1;
    w.setMessageFunction([&](const QString& text, shell::Buttons) {
        if (text.startsWith(QStringLiteral("数据库正被其他程序使用")))
            toldAfter = clock.nsecsElapsed();
        return shell::kAnswerOk;
    });
    w.show();
    w.主界面_超级列表框->selectRow(500);
    w.openChangePanel();
    OtherProgram other(s);
    for (auto _ : state) {
        toldAfter = -1;
        clock.start();
        w.changeEntry();
        if (toldAfter < 0) {
            state.SkipWithError("no busy message");
            break;
        }
        state.SetIterationTime(static_cast<double>(toldAfter) / 1e9);
    }
}
BENCHMARK(BM_ChangeUntilBusyMessage)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// From the sign-in to the busy message box on the screen.
void BM_SignInUntilBusyMessage(benchmark::State& state)
{
    Store s(plainRows(1000));
    signin::LoginWindow login(s.dir());
    app::leadToTheBook(login);
    login.show();
    OtherProgram other(s);
    for (auto _ : state) {
        login.用户名_编辑框->setText(QStringLiteral("bench"));
        login.口令_编辑框->setText(QStringLiteral("pw"));
        QElapsedTimer clock;
        qint64 shownAfter = -1;
        // Runs inside the box's own loop: the box is up.
        QTimer::singleShot(0, [&] {
            shownAfter = clock.nsecsElapsed();
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        clock.start();
        login.signIn();
        if (shownAfter < 0) {
            state.SkipWithError("no message box");
            break;
        }
        state.SetIterationTime(static_cast<double>(shownAfter) / 1e9);
    }
}
BENCHMARK(BM_SignInUntilBusyMessage)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The check under the write lock before an update: the read of the texts under one number.
void BM_CheckListedEntry(benchmark::State& state)
{
    Store s(plainRows(static_cast<int>(state.range(0))));
    store::Connection c;
    c.open(s.path().toStdString(), store::kDatabasePassword);
    const std::string statement = store::sql::entryByNumber("bench", std::to_string(state.range(0) / 2));
    for (auto _ : state) {
        store::Result r = c.query(statement);
        benchmark::DoNotOptimize(r.atEnd());
    }
}
BENCHMARK(BM_CheckListedEntry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return benchsupport::runUnderQt(argc, argv);
}
