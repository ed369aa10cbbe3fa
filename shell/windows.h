// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: fixed size, centred frame, modal dialogs, destroying without a close request.
#pragma once

class QWidget;

namespace shell {

// Close box only, fixed client size, own task-bar button.
void makeFixedWindow(QWidget* window, int clientWidth, int clientHeight);
void centreOnScreen(QWidget* window);

// Shows `dialog` as an application-modal top-level window with its own task-bar button and
// returns once it has gone (closed or destroyed). Every other window of the program is disabled
// meanwhile and gets back the enabled state it had. The dialog is deleted when it closes.
void runModalDialog(QWidget* dialog);

// Removes a window after the running handler has returned, without a close request.
void destroyWindow(QWidget* window);

}  // namespace shell
