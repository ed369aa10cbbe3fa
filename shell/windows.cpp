// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <vector>

namespace shell {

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

}  // namespace shell
