// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/clipboard_handover.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#if QT_CONFIG(xcb) && defined(VORBEL_XCB)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace shell {

#if QT_CONFIG(xcb) && defined(VORBEL_XCB)

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    // Passes 0 for only_if_exists, so the atom is created when absent. A missing reply gives
    // XCB_ATOM_NONE. The reply is freed here, as with every xcb reply.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The manager's answer comes through Qt's own event queue; Qt handles the manager's requests
// for the clipboard's data meanwhile.
class SaveReply : public QAbstractNativeEventFilter {
public:
    SaveReply(xcb_window_t requestor, xcb_atom_t selection, QEventLoop& loop)
        : requestor_(requestor), selection_(selection), loop_(loop)
    {
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit of response_type marks an event sent by another client. Masking it off lets
        // the manager's sent SelectionNotify match.
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
        auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        // Only the notice for this requestor window and this selection ends the wait, and it is
        // swallowed. Every other event goes on to Qt.
        if (notify->requestor != requestor_ || notify->selection != selection_) return false;
        loop_.quit();
        return true;
    }

private:
    xcb_window_t requestor_;
    xcb_atom_t selection_;
    QEventLoop& loop_;
};

}  // namespace

void handClipboardToManager(int timeoutMs)
{
    auto* app = qGuiApp;
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Returns at once when the platform is not X11, when the clipboard is not ours, or, below,
    // when an atom cannot be had or no manager owns CLIPBOARD_MANAGER.
    if (!x11 || !x11->connection() || !QGuiApplication::clipboard()->ownsClipboard()) return;
    xcb_connection_t* c = x11->connection();
    const xcb_atom_t manager = internAtom(c, "CLIPBOARD_MANAGER");
    const xcb_atom_t saveTargets = internAtom(c, "SAVE_TARGETS");
    const xcb_atom_t property = internAtom(c, "VORBEL_SAVE_TARGETS");
    if (manager == XCB_ATOM_NONE || saveTargets == XCB_ATOM_NONE || property == XCB_ATOM_NONE) return;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, manager), nullptr);
    const bool managed = owner && owner->owner != XCB_NONE;
    std::free(owner);
    if (!managed) return;

    // A window of our own asks, so the answer is told apart from everything Qt does.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t requestor = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, requestor, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    QEventLoop loop;
    SaveReply reply(requestor, manager, loop);
    app->installNativeEventFilter(&reply);
    // No property of the request's: the manager saves every target the clipboard offers.
    xcb_convert_selection(c, requestor, manager, saveTargets, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The loop keeps Qt's event handling running, so the manager's data requests are answered.
    // User input is held back meanwhile. Either the notice or the timer ends it, and the filter
    // and window are removed in both cases.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    app->removeNativeEventFilter(&reply);
    xcb_destroy_window(c, requestor);
    xcb_flush(c);
}

#else

void handClipboardToManager(int) {}

#endif

}  // namespace shell
