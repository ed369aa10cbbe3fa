// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up: everything that holds for the whole process is set here, before or
// beside the first window, and nowhere else. app/main.cpp runs these steps in order; tests and
// benchmarks that stand in for the program take the ones they need.
#pragma once

#include "shell/program_dir.h"

#include <QString>

#include <thread>

namespace app {

// Reads the system's font configuration (fontconfig) in a thread of its own. Started before the
// QApplication, it runs beside the toolkit's own start on the other core, so the first text the
// login window lays out finds it loaded. No thread where there is no fontconfig or no thread to
// be had. Join it before leaving main.
std::thread loadFontConfigurationAhead();

// The windows ask for 楷体 and 微软雅黑, which Linux does not have; map them (and the default
// face) to the Debian CJK faces the README installs. Call once a QApplication exists.
void setupFonts();

// Freed memory stays in the heap (glibc's mmap and trim thresholds), for the next load of the
// entry list.
void keepFreedMemory();

// The store's two calls back into the windows: its fatal data-type error (a box with no owner
// reporting the mismatch under error number 5, then the process ends with exit code -1), and the
// busy cursor while one user action waits for another program's lock.
void installStoreHandlers();
void fatalDataTypeError();
QString fatalDataTypeText();
void showWaitCursor(bool waiting);

// Places the skin library in the program directory and applies the program's skin, before any
// window is made, so each control is styled once. Ends the process when the library cannot be
// used (shell::applySkin).
void applyProgramSkin(const shell::DirPath& programDir);

// The program's icon in every size it carries, and the desktop entry it belongs to: set for the
// whole application, so every window (message boxes included) shows it and task bars match it.
void setupIcon();
inline constexpr const char* kDesktopEntry = "org.example.vorbel";

}  // namespace app
