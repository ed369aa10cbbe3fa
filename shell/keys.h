// SPDX-License-Identifier: GPL-3.0-or-later
// Keys as the windows see them: refusal before the control, Enter, Esc.
#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace shell {

// Called on every key that goes down while `control` has the focus, before the control sees
// it. Returning false refuses the key: the control never gets it.
using KeyDownHandler = std::function<bool(const QKeyEvent& key)>;
void onKeyDown(QWidget* control, KeyDownHandler handler);

// Return or the keypad's Enter, whatever modifiers are held.
bool isEnter(const QKeyEvent& key);
bool isSpace(const QKeyEvent& key);

// Modifier bits as the windows' key handlers see them: 1 Ctrl, 2 Shift, 4 Alt, each left out
// when the key that went down is that modifier itself.
int modifierBits(const QKeyEvent& key);

// Shorthands over onKeyDown.
void refuseSpace(QWidget* control);
// `action` runs on Enter; the key then goes on to the control.
void onEnter(QWidget* control, std::function<void()> action);

// Esc anywhere in `window` is a close request, the same as the close box.
void closeOnEscape(QWidget* window);

}  // namespace shell
