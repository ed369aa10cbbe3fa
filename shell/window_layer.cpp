#include "shell/window_layer.h"

#include "shell/clipboard_handover.h"
#include "shell/text936.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace shell {

// ---- Typing limit -------------------------------------------------------------------------

QString fittingHead(const QString& inserted, int room)
{
    int used = 0;
    int i = 0;
    while (i < inserted.size()) {
        const int len = (inserted.at(i).isHighSurrogate() && i + 1 < inserted.size()) ? 2 : 1;
        const int cost = codePage936Length(inserted.mid(i, len));
        if (used + cost > room) break;
        used += cost;
        i += len;
    }
    return inserted.left(i);
}

namespace {

// Takes every insertion the user makes at its source (a typed key, a paste by key, menu or
// middle button, a drop, an input method's commit) and lets through only the leading
// characters that fit; text already in the box is never touched. Program edits (setText,
// insert) pass untouched, and deleting always works.
class TypingLimit : public QObject {
public:
    TypingLimit(QLineEdit* box, int bytes) : QObject(box), box_(box), bytes_(bytes) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != box_ || forwarding_ || box_->isReadOnly()) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPress(static_cast<QKeyEvent*>(event));
        case QEvent::InputMethod:
            return inputMethod(static_cast<QInputMethodEvent*>(event));
        case QEvent::Drop:
            return drop(static_cast<QDropEvent*>(event));
        case QEvent::MouseButtonRelease:
            return middleButtonPaste(static_cast<QMouseEvent*>(event));
        case QEvent::ContextMenu:
            return contextMenu(static_cast<QContextMenuEvent*>(event));
        default:
            return false;
        }
    }

private:
    // Bytes left once the characters [from, from + length) of the box's text are gone.
    int roomReplacing(int from, int length) const
    {
        QString rest = box_->text();
        rest.remove(from, length);
        return bytes_ - codePage936Length(rest);
    }

    int roomReplacingSelection() const
    {
        return box_->hasSelectedText() ? roomReplacing(box_->selectionStart(), box_->selectedText().size())
                                       : roomReplacing(0, 0);
    }

    // Inserts what fits of `text` in place of the selection. Nothing fitting refuses the whole
    // insertion: the selection stays.
    void insertFitting(const QString& text)
    {
        const QString kept = fittingHead(text, roomReplacingSelection());
        if (kept.isEmpty() && !text.isEmpty()) return;
        box_->insert(kept);
    }

    bool fitsWhole(const QString& text, int room) const { return codePage936Length(text) <= room; }

    void paste(QClipboard::Mode mode) { insertFitting(QGuiApplication::clipboard()->text(mode)); }

    bool keyPress(QKeyEvent* key)
    {
        if (key->matches(QKeySequence::Paste)) {
            // Ctrl+Shift+Insert pastes the selection where the platform has one, as the box does.
            const bool selection = QGuiApplication::clipboard()->supportsSelection()
                                   && key->key() == Qt::Key_Insert
                                   && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
            const QClipboard::Mode mode = selection ? QClipboard::Selection : QClipboard::Clipboard;
            if (fitsWhole(QGuiApplication::clipboard()->text(mode), roomReplacingSelection())) return false;
            paste(mode);
            return true;
        }
        if (!typesText(*key) || fitsWhole(key->text(), roomReplacingSelection())) return false;
        insertFitting(key->text());
        return true;
    }

    // The keys the box turns into text, by the same test the box applies.
    static bool typesText(const QKeyEvent& key)
    {
        const QString text = key.text();
        if (text.isEmpty()) return false;
        const QChar c = text.at(0);
        if (c.category() == QChar::Other_Format) return true;
        const Qt::KeyboardModifiers m = key.modifiers();
        if (m == Qt::ControlModifier || m == (Qt::ShiftModifier | Qt::ControlModifier)) return false;
        return c.isPrint() || c.category() == QChar::Other_PrivateUse
               || (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
    }

    bool inputMethod(QInputMethodEvent* im)
    {
        const QString commit = im->commitString();
        if (commit.isEmpty()) return false;
        // The box drops the selection, then the replaced stretch around the cursor, then inserts.
        QString rest = box_->text();
        int cursor = box_->cursorPosition();
        if (box_->hasSelectedText()) {
            cursor = box_->selectionStart();
            rest.remove(cursor, box_->selectedText().size());
        }
        const int from = qBound(0, cursor + im->replacementStart(), int(rest.size()));
        rest.remove(from, im->replacementLength());
        const int room = bytes_ - codePage936Length(rest);
        if (fitsWhole(commit, room)) return false;
        QInputMethodEvent cut(im->preeditString(), im->attributes());
        cut.setCommitString(fittingHead(commit, room), im->replacementStart(), im->replacementLength());
        forward(&cut);
        return true;
    }

    bool drop(QDropEvent* drop)
    {
        const QString text = drop->mimeData()->text();
        // A drop goes in at the drop point, replacing nothing.
        const int room = roomReplacing(0, 0);
        if (text.isNull() || fitsWhole(text, room)) return false;
        const QString kept = fittingHead(text, room);
        if (kept.isEmpty()) {
            drop->ignore();
            return true;
        }
        QMimeData data;
        data.setText(kept);
        QDropEvent cut(drop->position(), drop->possibleActions(), &data, drop->buttons(), drop->modifiers());
        forward(&cut);
        drop->setDropAction(cut.dropAction());
        drop->setAccepted(cut.isAccepted());
        return true;
    }

    bool middleButtonPaste(QMouseEvent* release)
    {
        if (release->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection()) return false;
        const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        if (fitsWhole(text, roomReplacing(0, 0))) return false;
        box_->deselect();
        insertFitting(text);
        return true;
    }

    // The box's own menu, with its paste entry pasting through the limit.
    bool contextMenu(QContextMenuEvent* event)
    {
        if (box_->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
        QMenu* menu = box_->createStandardContextMenu();
        if (!menu) return false;
        const QString pasteCaption = QLineEdit::tr("&Paste");
        for (QAction* action : menu->actions()) {
            if (action->objectName() != QLatin1String("edit-paste") && !action->text().startsWith(pasteCaption)) continue;
            QObject::disconnect(action, nullptr, box_, nullptr);
            connect(action, &QAction::triggered, this, [this] { paste(QClipboard::Clipboard); });
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        return true;
    }

    void forward(QEvent* event)
    {
        forwarding_ = true;
        QCoreApplication::sendEvent(box_, event);
        forwarding_ = false;
    }

    QLineEdit* box_;
    int bytes_;
    bool forwarding_ = false;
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

namespace {

// The frame the window manager puts around a window is known only once the window is
// managed; until then the last frame seen on any window of the program stands in for it.
QMargins& lastFrameMargins()
{
    static QMargins margins;
    return margins;
}

QMargins knownFrameMargins(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    const QMargins margins = handle && window->isVisible() ? handle->frameMargins() : QMargins();
    return margins.isNull() ? lastFrameMargins() : margins;
}

// Where the frame's top-left corner goes for the frame, of the given margins, to sit in the
// middle of the window's screen's work area.
QPoint centredCorner(QWidget* window, const QMargins& margins)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return window->pos();
    const QRect area = screen->availableGeometry();
    const QSize frame = window->size().grownBy(margins);
    return {area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2};
}

void placeFrame(QWidget* window, const QMargins& margins)
{
    const QPoint corner = centredCorner(window, margins);
    // Before the window has a frame Qt places its frame at move()'s point; after, it moves the
    // client by the frame's margins.
    if (window->windowHandle() && window->isVisible())
        window->windowHandle()->setFramePosition(corner);
    else
        window->move(corner);
}

// Once the window is shown after being centred, asks for a short while for the frame the window
// manager gave it, and centres it again if that frame is off centre (its margins were not the
// ones it was placed with, or its size changed as it was shown). Then it stops, and a later
// show does not move it: a window the user moved stays where it was put.
class FrameCentring : public QObject {
public:
    explicit FrameCentring(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("vorbel_frame_centring"));
        window->installEventFilter(this);
        poll_.setInterval(20);
        connect(&poll_, &QTimer::timeout, this, &FrameCentring::check);
    }

    void arm()
    {
        // Platforms without windows of their own have no frames to wait for.
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
        armed_ = true;
        tries_ = 0;
        moves_ = 0;
        if (window_->isVisible()) poll_.start();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && armed_) poll_.start();
        else if (event->type() == QEvent::Hide) poll_.stop();
        return false;
    }

private:
    void done()
    {
        armed_ = false;
        poll_.stop();
    }

    void check()
    {
        QWindow* handle = window_->windowHandle();
        const QMargins margins = handle ? handle->frameMargins() : QMargins();
        if (margins.isNull()) {
            // No window manager frames it (or none runs): nothing more to learn.
            if (++tries_ >= 50) done();
            return;
        }
        lastFrameMargins() = margins;
        const QPoint off = handle->framePosition() - centredCorner(window_, margins);
        // The window manager may take a moment to carry a move out: a few tries, then leave it.
        if (qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1) done();
        else if (moves_++ < 3) placeFrame(window_, margins);
        else done();
    }

    QWidget* window_;
    QTimer poll_;
    bool armed_ = false;
    int tries_ = 0;
    int moves_ = 0;
};

}  // namespace

void centreOnScreen(QWidget* window)
{
    auto* centring = window->findChild<FrameCentring*>(QStringLiteral("vorbel_frame_centring"), Qt::FindDirectChildrenOnly);
    if (!centring) centring = new FrameCentring(window);
    placeFrame(window, knownFrameMargins(window));
    centring->arm();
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
    // Ending at once skips Qt's teardown, which would have done this.
    handClipboardToManager();
    if (exitHandler()) {
        exitHandler()(code);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace shell
