// The window layer every window builds on: typing limit, key refusal, Enter and Esc, modal
// dialogs, destroying a window without a close request, ending the program.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace shell {

// ---- Typing limit -------------------------------------------------------------------------

inline constexpr int kTypingLimitBytes = 16;

// Limits what the user types, pastes, drops or commits through an input method into `box` to
// `bytes` bytes of code page 936 text. Each insertion is cut to its leading whole characters
// that fit (a typed character that would cross the limit is refused); text already in the box
// is never cut. Text the program sets (setText, insert) is left alone, and deleting always works.
void limitTyping(QLineEdit* box, int bytes = kTypingLimitBytes);

// The leading whole characters of `inserted` that fit in `room` bytes of code page 936.
QString fittingHead(const QString& inserted, int room);

// ---- Keys ---------------------------------------------------------------------------------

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

// ---- Windows ------------------------------------------------------------------------------

// Close box only, fixed client size, own task-bar button.
void makeFixedWindow(QWidget* window, int clientWidth, int clientHeight);
void centreOnScreen(QWidget* window);

// Shows `dialog` as an application-modal top-level window with its own task-bar button and
// returns once it has gone (closed or destroyed). Every other window of the program is disabled
// meanwhile and gets back the enabled state it had. The dialog is deleted when it closes.
void runModalDialog(QWidget* dialog);

// Removes a window after the running handler has returned, without a close request.
void destroyWindow(QWidget* window);

// ---- Ending -------------------------------------------------------------------------------

// Routines run by endProgram() before the process ends (the program-wide state).
void atShutdown(std::function<void()> routine);

// Ends the process at once with exit code 0: no close request runs, no connection is closed.
void endProgram();

// Ends the process with `code`. Tests replace the way out to watch it; nullptr restores it.
using ExitHandler = std::function<void(int code)>;
void setExitHandler(ExitHandler handler);
void exitProcess(int code);

}  // namespace shell
