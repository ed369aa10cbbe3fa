// SPDX-License-Identifier: GPL-3.0-or-later
// Hooks the layout timers and the list's copying into the main window.
#pragma once

namespace book {

class LayoutTimers;
class MainWindow;

// Called once at the end of the main window's creation, when all its controls exist. The
// timers belong to the window.
LayoutTimers* attachLayoutAndCopying(MainWindow& window);

}  // namespace book
