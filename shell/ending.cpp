// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ending.h"

#include "shell/clipboard_handover.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace shell {

namespace {

// A function-local static is built on first use, so routines can be registered at any point, even
// during static initialisation.
std::vector<std::function<void()>>& shutdownRoutines()
{
    static std::vector<std::function<void()>> routines;
    return routines;
}

ExitHandler& exitHandler()
{
    static ExitHandler handler;
    return handler;
}

}  // namespace

void atShutdown(std::function<void()> routine)
{
    shutdownRoutines().push_back(std::move(routine));
}

void endProgram()
{
    for (const auto& routine : shutdownRoutines()) routine();
    // Clearing the list means that, when a test's handler returns in place of exiting, a later
    // endProgram does not run the same routines again.
    shutdownRoutines().clear();
    exitProcess(0);
}

void setExitHandler(ExitHandler handler)
{
    exitHandler() = std::move(handler);
}

void exitProcess(int code)
{
    // Ending at once skips Qt's teardown, which would have done this.
    handClipboardToManager();
    if (exitHandler()) {
        exitHandler()(code);
        // A replaced handler may return; control then goes back to the caller and the process
        // keeps running.
        return;
    }
    // _Exit does not flush stdio buffers, so pending output is written out first.
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace shell
