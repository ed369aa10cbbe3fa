// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/keys.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

namespace shell {

namespace {

class KeyDownFilter : public QObject {
public:
    // The filter is a child of the control and is deleted along with it.
    KeyDownFilter(QWidget* control, KeyDownHandler handler) : QObject(control), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            // Keep a copy: the handler may run nested loops (message boxes, dialogs).
            const KeyDownHandler handler = handler_;
            // Returning true from an event filter stops the event, so the control never sees a
            // refused key.
            if (!handler(*static_cast<QKeyEvent*>(event))) return true;
        }
        // Key releases, other events and accepted keys go on as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    KeyDownHandler handler_;
};

}  // namespace

void onKeyDown(QWidget* control, KeyDownHandler handler)
{
    // Each call adds another filter; Qt runs the filter installed last first, so a later handler
    // can refuse a key before an earlier one sees it.
    control->installEventFilter(new KeyDownFilter(control, std::move(handler)));
}

bool isEnter(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

bool isSpace(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Space;
}

int modifierBits(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers m = key.modifiers();
    int bits = 0;
    // Pressing Ctrl alone gives 0, and Shift going down while Ctrl is held gives 1 rather than 3.
    if ((m & Qt::ControlModifier) && key.key() != Qt::Key_Control) bits |= 1;
    if ((m & Qt::ShiftModifier) && key.key() != Qt::Key_Shift) bits |= 2;
    if ((m & Qt::AltModifier) && key.key() != Qt::Key_Alt) bits |= 4;
    return bits;
}

void refuseSpace(QWidget* control)
{
    onKeyDown(control, [](const QKeyEvent& key) { return !isSpace(key); });
}

void onEnter(QWidget* control, std::function<void()> action)
{
    onKeyDown(control, [action = std::move(action)](const QKeyEvent& key) {
        if (isEnter(key)) action();
        // The handler always answers true, so Enter still reaches the control after the action.
        return true;
    });
}

void closeOnEscape(QWidget* window)
{
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    // With WindowShortcut, Esc fires wherever the focus is inside the window, and close() goes
    // through the usual close request.
    esc->setContext(Qt::WindowShortcut);
    QObject::connect(esc, &QShortcut::activated, window, [window] { window->close(); });
}

}  // namespace shell
