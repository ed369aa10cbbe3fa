#include "shell/window_layer.h"

#include "shell/text936.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace shell {

// ---- Typing limit -------------------------------------------------------------------------

QString clipInsertion(const QString& before, const QString& inserted, const QString& after, int bytes)
{
    int used = codePage936Length(before) + codePage936Length(after);
    QString kept;
    int i = 0;
    while (i < inserted.size()) {
        const int len = (inserted.at(i).isHighSurrogate() && i + 1 < inserted.size()) ? 2 : 1;
        const QString ch = inserted.mid(i, len);
        const int cost = codePage936Length(ch);
        if (used + cost > bytes) break;
        used += cost;
        kept += ch;
        i += len;
    }
    return before + kept + after;
}

namespace {

// Watches the user's edits; program edits (setText) pass untouched because QLineEdit reports
// them only through textChanged, never through textEdited.
class TypingLimit : public QObject {
public:
    TypingLimit(QLineEdit* box, int bytes) : QObject(box), box_(box), bytes_(bytes), accepted_(box->text())
    {
        connect(box, &QLineEdit::textEdited, this, &TypingLimit::edited);
        // textEdited comes before textChanged, so accepted_ still holds the text before the edit
        // when edited() runs. Read the box, not the signal's argument, which may be stale.
        connect(box, &QLineEdit::textChanged, this, [this] { accepted_ = box_->text(); });
    }

private:
    void edited(const QString& now)
    {
        const QString& was = accepted_;
        if (codePage936Length(now) <= bytes_) {
            accepted_ = now;
            return;
        }
        // Find the inserted stretch: what is left after the common head and tail.
        int head = 0;
        const int shortest = qMin(was.size(), now.size());
        while (head < shortest && was.at(head) == now.at(head)) ++head;
        if (head > 0 && now.at(head - 1).isHighSurrogate()) --head;
        int tail = 0;
        while (tail < shortest - head && was.at(was.size() - 1 - tail) == now.at(now.size() - 1 - tail)) ++tail;
        if (tail > 0 && now.at(now.size() - tail).isLowSurrogate()) --tail;
        const QString before = now.left(head);
        const QString after = now.right(tail);
        const QString inserted = now.mid(head, now.size() - head - tail);
        const QString result = clipInsertion(before, inserted, after, bytes_);
        if (result == now) {
            accepted_ = now;
            return;
        }
        const int cursor = result.size() - tail;
        box_->setText(result);
        box_->setCursorPosition(cursor);
        accepted_ = result;
    }

    QLineEdit* box_;
    int bytes_;
    QString accepted_;
};

class KeyDownFilter : public QObject {
public:
    KeyDownFilter(QWidget* control, KeyDownHandler handler) : QObject(control), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            // Keep a copy: the handler may run nested loops (message boxes, dialogs).
            const KeyDownHandler handler = handler_;
            if (!handler(*static_cast<QKeyEvent*>(event))) return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    KeyDownHandler handler_;
};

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

void limitTyping(QLineEdit* box, int bytes)
{
    new TypingLimit(box, bytes);
}

// ---- Keys ---------------------------------------------------------------------------------

void onKeyDown(QWidget* control, KeyDownHandler handler)
{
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
        return true;
    });
}

void closeOnEscape(QWidget* window)
{
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    esc->setContext(Qt::WindowShortcut);
    QObject::connect(esc, &QShortcut::activated, window, [window] { window->close(); });
}

// ---- Windows ------------------------------------------------------------------------------

void makeFixedWindow(QWidget* window, int clientWidth, int clientHeight)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window->setFixedSize(clientWidth, clientHeight);
}

void centreOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

void runModalDialog(QWidget* dialog)
{
    QPointer<QWidget> guard(dialog);
    struct Remembered {
        QPointer<QWidget> window;
        bool enabled;
        QPointer<QWidget> focus;  // disabling a window takes its focus away; it comes back
    };
    std::vector<Remembered> others;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == dialog || !(w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) continue;
        others.push_back({w, w->isEnabled(), w->focusWidget()});
        w->setEnabled(false);
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    centreOnScreen(dialog);
    QEventLoop loop;
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->show();
    dialog->activateWindow();
    if (guard) loop.exec(QEventLoop::DialogExec);
    for (const Remembered& r : others) {
        if (r.window) r.window->setEnabled(r.enabled);
    }
    for (const Remembered& r : others) {
        if (r.window && r.window->isVisible() && r.enabled) {
            r.window->activateWindow();
            if (r.focus && r.focus->window() == r.window) r.focus->setFocus();
            break;
        }
    }
}

void destroyWindow(QWidget* window)
{
    window->hide();
    window->deleteLater();
}

// ---- Ending -------------------------------------------------------------------------------

void atShutdown(std::function<void()> routine)
{
    shutdownRoutines().push_back(std::move(routine));
}

void endProgram()
{
    for (const auto& routine : shutdownRoutines()) routine();
    shutdownRoutines().clear();
    exitProcess(0);
}

void setExitHandler(ExitHandler handler)
{
    exitHandler() = std::move(handler);
}

void exitProcess(int code)
{
    if (exitHandler()) {
        exitHandler()(code);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace shell
