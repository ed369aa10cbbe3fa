// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: the list choice, sign-in to a filled window, and the entry actions.
#include "app/book_handover.h"
#include "bench/support.h"
#include "book/entry_list.h"
#include "book/main_window.h"
#include "signin/login_window.h"
#include "store/statements.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTreeWidget>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Keeps the number and user name of the row a delete benchmark removes, so the same row can be put
// back afterwards.
struct EntryRowCopy {
    std::string number, user;
};

using SourceRow = benchsupport::EntrySource;
using benchsupport::Store;

std::vector<SourceRow> sourceRows(int n)
{
    std::vector<SourceRow> rows;
    rows.reserve(n);
    for (int i = 1; i <= n; ++i)
        rows.push_back({std::to_string(i), "user" + std::to_string(i) + "@example.org", "pässwörd-" + std::to_string(i * 7),
                        "备注 " + std::to_string(i) + " 某网站的账号"});
    return rows;
}

// Runs pending events and then paints at once, so each timed step includes layout and the first
// paint, not just building the data.
void settle(QWidget& w)
{
    QCoreApplication::processEvents();
    w.repaint();
}

// The widget-based list: one item per row.
void BM_ListReload_TreeWidget(benchmark::State& state)
{
    const auto source = sourceRows(static_cast<int>(state.range(0)));
    QTreeWidget list;
    list.setColumnCount(4);
    list.setHeaderLabels({"ID", "用户名", "口令", "备注"});
    list.setRootIsDecorated(false);
    list.setUniformRowHeights(true);
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Column 0 carries the entry number and is hidden, so three columns are painted.
    list.header()->setSectionHidden(0, true);
    list.setGeometry(8, 8, 320, 270);
    list.show();
    // Each iteration clears the list and rebuilds one item per row from the strings, so every
    // reload pays for allocating every item.
    for (auto _ : state) {
        list.clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(source.size()));
        for (const SourceRow& r : source)
            items.append(new QTreeWidgetItem(QStringList{QString::fromStdString(r.number), QString::fromStdString(r.user),
                                                         QString::fromStdString(r.password),
                                                         QString::fromStdString(r.note)}));
        list.addTopLevelItems(items);
        settle(list);
    }
}
// Each list benchmark runs at 1,000 and 10,000 rows and reports milliseconds.
BENCHMARK(BM_ListReload_TreeWidget)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The list the window uses: a view over a model, reset once per load.
void BM_ListReload_Model(benchmark::State& state)
{
    const auto source = sourceRows(static_cast<int>(state.range(0)));
    book::EntryList list;
    list.setGeometry(8, 8, 320, 270);
    list.show();
    for (auto _ : state) {
        list.clear();
        std::vector<book::EntryRow> rows;
        rows.reserve(source.size());
        for (const SourceRow& r : source)
            rows.push_back({QString::fromStdString(r.number), QString::fromStdString(r.user),
                            QString::fromStdString(r.password), QString::fromStdString(r.note)});
        // The whole vector is handed over in one call; compare the row-by-row benchmark below,
        // which feeds the same model through appendRow.
        list.setRows(std::move(rows));
        settle(list);
    }
}
BENCHMARK(BM_ListReload_Model)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same model fed one row at a time, for comparison.
void BM_ListReload_ModelRowByRow(benchmark::State& state)
{
    const auto source = sourceRows(static_cast<int>(state.range(0)));
    book::EntryList list;
    list.setGeometry(8, 8, 320, 270);
    list.show();
    for (auto _ : state) {
        list.clear();
        // One appendRow per source row, for comparison with the single setRows above.
        for (const SourceRow& r : source)
            list.appendRow({QString::fromStdString(r.number), QString::fromStdString(r.user),
                            QString::fromStdString(r.password), QString::fromStdString(r.note)});
        settle(list);
    }
}
BENCHMARK(BM_ListReload_ModelRowByRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);


book::LoginLink benchLogin()
{
    return {QStringLiteral("bench"), [] {}};
}

// Reads the second field of /proc/self/statm (resident pages) and converts it with a 4096-byte
// page size: 25,600 pages give 100 MiB. Gives 0 when the file cannot be opened or parsed.
double residentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// The login window's sign-in (lookup, last-user file, hand-over) up to the main window created,
// filled and painted. The first keyed open of the process happens before timing starts.
void BM_SignInToFilledMainWindow(benchmark::State& state)
{
    Store s(sourceRows(static_cast<int>(state.range(0))));
    signin::LoginWindow login(s.dir());
    // Without the hand-over, signIn would not open a main window and the loop below would stop
    // with an error.
    app::leadToTheBook(login);
    login.show();
    settle(login);
    for (auto _ : state) {
        login.用户名_编辑框->setText(QStringLiteral("bench"));
        login.口令_编辑框->setText(QStringLiteral("pw"));
        login.signIn();
        // Picks a visible MainWindow among the top-level windows; if there were several, the last
        // one found wins.
        book::MainWindow* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<book::MainWindow*>(top); b && b->isVisible())
                w = b;
        if (w == nullptr) {
            state.SkipWithError("sign-in did not open the main window");
            break;
        }
        settle(*w);
        // The memory reading, deleting the window and coming back to the login window are left out
        // of the time.
        state.PauseTiming();
        state.counters["rss_MiB"] = residentMiB();
        delete w;
        // Returns to the login window so the next iteration signs in from the same state.
        login.comeBack();
        settle(login);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SignInToFilledMainWindow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Answers every message box with OK at once, so no handler waits on a dialog.
int answerOk(const QString&, shell::Buttons)
{
    return shell::kAnswerOk;
}

// The store is declared before the window, so it is built first and the window opens on a
// directory that already holds the entries.
struct Book {
    Store store;
    book::MainWindow window;
    explicit Book(int entries) : store(sourceRows(entries)), window(store.dir(), benchLogin())
    {
        window.setMessageFunction(answerOk);
        window.show();
        settle(window);
    }
};

// Each handler runs its statements, the reopen and the full reload; message boxes answer at once.
void BM_AddEntry(benchmark::State& state)
{
    Book b(static_cast<int>(state.range(0)));
    book::MainWindow& w = b.window;
    for (auto _ : state) {
        // Opening the panel and filling its boxes are not timed; only addEntry and the settle
        // after it are.
        state.PauseTiming();
        w.openAddPanel();
        w.主界面_添加用户编辑框->setText(QStringLiteral("new@example.org"));
        w.主界面_添加口令编辑框->setText(QStringLiteral("secret"));
        w.主界面_添加备注编辑框->setText(QStringLiteral("新的备注"));
        state.ResumeTiming();
        w.addEntry();
        settle(w);
        state.PauseTiming();
        // Removes the entry just added by its number, so every iteration starts from the same
        // count.
        w.主界面_外部数据库.execute(store::sql::entryDelete("bench", w.addedNumber().toStdString()));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddEntry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ChangeEntry(benchmark::State& state)
{
    Book b(static_cast<int>(state.range(0)));
    book::MainWindow& w = b.window;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Row 500 exists at both sizes; the counter makes each new note differ from the one
        // before.
        w.主界面_超级列表框->selectRow(500);
        w.openChangePanel();
        w.主界面_更改备注编辑框1->setText(QStringLiteral("改过的备注 ") + QString::number(++i));
        state.ResumeTiming();
        w.changeEntry();
        settle(w);
    }
}
BENCHMARK(BM_ChangeEntry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DeleteEntry(benchmark::State& state)
{
    Book b(static_cast<int>(state.range(0)));
    book::MainWindow& w = b.window;
    for (auto _ : state) {
        state.PauseTiming();
        // The last row's number and user are copied before it is deleted, then inserted again
        // untimed with password "p" and an empty note and the list reloaded, so the row count
        // stays the same.
        const int last = w.主界面_超级列表框->rowCount() - 1;
        const EntryRowCopy row{w.主界面_超级列表框->cellText(last, 0).toStdString(),
                               w.主界面_超级列表框->cellText(last, 1).toStdString()};
        w.主界面_超级列表框->selectRow(last);
        state.ResumeTiming();
        w.deleteEntry();
        settle(w);
        state.PauseTiming();
        w.主界面_外部数据库.execute(store::sql::entryInsert("bench", row.number, row.user, "p", ""));
        w.reloadEntryList();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteEntry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // All registered benchmarks run inside a Qt application set up by the support code.
    return benchsupport::runUnderQt(argc, argv);
}
