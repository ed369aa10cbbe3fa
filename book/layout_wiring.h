// Hooks the layout timers and the list's copying into the main window.
#pragma once

namespace book {

class MainWindow;

// Called once at the end of the main window's creation, when all its controls exist.
void attachLayoutAndCopying(MainWindow& window);

}  // namespace book
