// SPDX-License-Identifier: GPL-3.0-or-later
// Layout timers on the real main window: one idle tick of each timer, and the CPU an idle main
// window costs over ten seconds of its event loop.
#include "bench/support.h"
#include "book/copying.h"
#include "book/layout_timers.h"
#include "book/main_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QTreeView>

#include <sys/resource.h>

#include <memory>

namespace {

QTemporaryDir& programDir()
{
    static QTemporaryDir dir;  // no store in it: the list stays empty, the layout is the same
    return dir;
}

void runLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

std::unique_ptr<book::MainWindow> openMainWindow()
{
    book::LoginLink link;
    link.userName = QStringLiteral("bench");
    link.comeBack = [] {};
    auto w = std::make_unique<book::MainWindow>(programDir().path(), link);
    w->show();
    for (int i = 0; i < 100 && !(w->windowHandle() && w->windowHandle()->isExposed()); ++i)
        runLoop(10);
    runLoop(300);  // let the layout settle
    return w;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void tickBench(benchmark::State& state, void (book::LayoutTimers::*tick)())
{
    auto w = openMainWindow();
    auto* timers = w->findChild<book::LayoutTimers*>();
    if (!timers) {
        state.SkipWithError("main window has no layout timers");
        return;
    }
    timers->columnTimer()->stop();
    timers->layoutTimer()->stop();
    for (int i = 0; i < 20; ++i) {
        timers->columnTick();
        timers->layoutTick();
    }
    for (auto _ : state)
        (timers->*tick)();
}

void BM_ColumnTickIdle(benchmark::State& state) { tickBench(state, &book::LayoutTimers::columnTick); }
void BM_LayoutTickIdle(benchmark::State& state) { tickBench(state, &book::LayoutTimers::layoutTick); }

// For comparison: what a tick costs when it writes every width, position, size and text
// whether it changed or not.
void BM_TicksWritingEverything(benchmark::State& state)
{
    auto w = openMainWindow();
    auto* timers = w->findChild<book::LayoutTimers*>();
    if (!timers) {
        state.SkipWithError("main window has no layout timers");
        return;
    }
    timers->columnTimer()->stop();
    timers->layoutTimer()->stop();
    auto* list = w->主界面_超级列表框;
    QHeaderView* h = book::listHeader(list);
    QPushButton* buttons[] = {w->主界面_添加按钮, w->主界面_删除按钮, w->主界面_全部删除按钮,
                              w->主界面_返回按钮, w->主界面_更改口令, w->主界面_更改内容};
    QWidget* panels[] = {w->主界面_添加图片框, w->主界面_更改图片框, w->主界面_更改口令图片框1};
    int flip = 0;
    for (auto _ : state) {
        // Alternate by one pixel so Qt cannot skip the write as a no-op.
        flip ^= 1;
        for (int c = 1; c <= 3; ++c)
            h->resizeSection(c, 100 + flip);
        // The cursor sample and the client size texts are kept as plain strings.
        QString texts[] = {book::numberText(-207 - flip), book::numberText(706 + flip), book::numberText(448 + flip)};
        benchmark::DoNotOptimize(texts);
        for (QPushButton* b : buttons)
            b->move(640 + flip, b->y());
        for (QWidget* p : panels)
            p->move(200 + flip, 130);
        list->resize(617 + flip, 404);
        QCoreApplication::sendPostedEvents();
    }
}

void BM_IdleMainWindow10s(benchmark::State& state)
{
    for (auto _ : state) {
        auto w = openMainWindow();
        auto* timers = w->findChild<book::LayoutTimers*>();
        if (!timers) {
            state.SkipWithError("main window has no layout timers");
            return;
        }
        int ticks = 0;
        QObject::connect(timers->columnTimer(), &QTimer::timeout, [&ticks] { ++ticks; });
        QObject::connect(timers->layoutTimer(), &QTimer::timeout, [&ticks] { ++ticks; });
        QElapsedTimer wall;
        const double cpu0 = cpuSeconds();
        wall.start();
        runLoop(10000);
        const double cpu = cpuSeconds() - cpu0;
        const double seconds = wall.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / seconds;
        state.counters["ticks_per_second"] = ticks / seconds;
    }
}

// The floor for comparison: two 10 ms timers with empty slots and a plain window, so the cost
// of waking up 100 times a second shows apart from the ticks' own work.
void BM_IdleTwoEmptyTimers10s(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget w;
        w.resize(707, 449);
        w.show();
        QTimer a, b;
        int ticks = 0;
        QObject::connect(&a, &QTimer::timeout, [&ticks] { ++ticks; });
        QObject::connect(&b, &QTimer::timeout, [&ticks] { ++ticks; });
        a.start(10);
        b.start(10);
        runLoop(300);
        ticks = 0;
        QElapsedTimer wall;
        const double cpu0 = cpuSeconds();
        wall.start();
        runLoop(10000);
        const double cpu = cpuSeconds() - cpu0;
        const double seconds = wall.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / seconds;
        state.counters["ticks_per_second"] = ticks / seconds;
    }
}

}  // namespace

BENCHMARK(BM_ColumnTickIdle);
BENCHMARK(BM_LayoutTickIdle);
BENCHMARK(BM_TicksWritingEverything);
BENCHMARK(BM_IdleMainWindow10s)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleTwoEmptyTimers10s)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    return benchsupport::runUnderQt(argc, argv);
}
