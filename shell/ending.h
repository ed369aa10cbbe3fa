// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the process: the shutdown routines, then an exit that skips Qt's teardown.
#pragma once

#include <functional>

namespace shell {

// Routines run by endProgram() before the process ends (the program-wide state).
void atShutdown(std::function<void()> routine);

// Ends the process at once with exit code 0: no close request runs, no connection is closed.
void endProgram();

// Ends the process with `code`. Tests replace the way out to watch it; nullptr restores it.
using ExitHandler = std::function<void(int code)>;
void setExitHandler(ExitHandler handler);
void exitProcess(int code);

}  // namespace shell
