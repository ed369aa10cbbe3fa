// SPDX-License-Identifier: GPL-3.0-or-later
// What the skin costs at start: placing the library, reading a theme, restyling open windows.
#include "bench/support.h"
#include "shell/skin.h"
#include "skin/skin_data.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>
#include <dlfcn.h>

namespace {

using StyleSheetFn = int (*)(const unsigned char*, int, char*, int);
using AttachFn = int (*)(const unsigned char*, int, const char*, int, int, int);

// The library as built, beside the program one level up from build/bench.
void* builtLibrary()
{
    // Loaded once and cached in the static, so every benchmark shares one handle, which stays null
    // if loading failed. RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps them
    // out of the global scope, so they can only be reached through dlsym on this handle.
    static void* handle = ::dlopen(
        QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/../SkinH_EL.dll")).constData(),
        RTLD_NOW | RTLD_LOCAL);
    return handle;
}

void BM_PlaceLibrary(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh empty folder each round makes every placement a first one; making the folder is
        // kept out of the timing.
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        shell::placeSkinLibrary(dir.path());
    }
}
BENCHMARK(BM_PlaceLibrary)->Unit(benchmark::kMicrosecond);

void BM_ThemeToStyleSheet(benchmark::State& state)
{
    auto fn = reinterpret_cast<StyleSheetFn>(::dlsym(builtLibrary(), "SkinH_StyleSheet"));
    const skin_data::Bytes theme = skin_data::resource(30);
    // A 64 KiB output buffer, with its size passed so the call knows its bound.
    std::vector<char> out(64 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(fn(theme.data, theme.size, out.data(), static_cast<int>(out.size())));
}
BENCHMARK(BM_ThemeToStyleSheet)->Unit(benchmark::kMicrosecond);

// Applying a skin while a window with a filled list is open: the whole restyle and repaint.
void BM_AttachToOpenWindow(benchmark::State& state)
{
    QWidget window;
    window.resize(707, 449);
    auto* list = new QTreeWidget(&window);
    list->setGeometry(8, 8, 320, 270);
    list->setHeaderLabels({QStringLiteral("用户名"), QStringLiteral("口令"), QStringLiteral("备注")});
    // Arg 0 leaves the list empty and Arg 1000 fills it, which shows what the row count adds to a
    // restyle.
    for (int i = 0; i < state.range(0); ++i)
        new QTreeWidgetItem(list, {QStringLiteral("用户%1").arg(i), QStringLiteral("口令"), QStringLiteral("备注")});
    const QStringList captions = {QStringLiteral("添加"), QStringLiteral("更改\n内容"), QStringLiteral("删除"),
                                  QStringLiteral("全部\n删除"), QStringLiteral("更改\n口令"), QStringLiteral("返回")};
    for (int i = 0; i < captions.size(); ++i)
        (new QPushButton(captions[i], &window))->setGeometry(347, 25 + 46 * i, 50, 35);
    (new QLabel(QStringLiteral("用户名："), &window))->setGeometry(10, 300, 64, 32);
    (new QLineEdit(&window))->setGeometry(80, 300, 140, 26);
    window.show();
    // Lets the window show and lay out before the loop, so the first timed round does not also pay
    // for the first show.
    QApplication::processEvents();

    auto attach = reinterpret_cast<AttachFn>(::dlsym(builtLibrary(), "SkinH_AttachRes"));
    int n = 0;
    // n picks the theme: round 0 uses 30, round 1 uses 29, round 2 uses 30 again.
    for (auto _ : state) {
        // Alternate two themes, so every round really changes the style sheet.
        const skin_data::Bytes theme = skin_data::resource(n++ % 2 == 0 ? 30 : 29);
        attach(theme.data, theme.size, "", 0, 0, 0);
        // repaint paints at once rather than queueing the paint, so the paint is counted in the
        // round that caused it.
        window.repaint();
    }
    // Empties the application style sheet after the rounds, so a benchmark run after this one
    // starts without one.
    qApp->setStyleSheet(QString());
}
BENCHMARK(BM_AttachToOpenWindow)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return benchsupport::runUnderQt(argc, argv, [] {
        // This is the first call to builtLibrary, so when it returns null, dlerror still holds the
        // reason the dlopen failed.
        if (builtLibrary() != nullptr)
            return 0;
        std::fprintf(stderr, "SkinH_EL.dll not found beside build/bench: %s\n", ::dlerror());
        return 1;
    });
}
