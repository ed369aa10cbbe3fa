// SPDX-License-Identifier: GPL-3.0-or-later
/* A clipboard manager as small as a test needs: it owns CLIPBOARD_MANAGER and answers
 * SAVE_TARGETS by taking the clipboard's text, which it writes to the file it was given.
 * Prints "ready" once it owns the selection. Usage: clipboard_manager <file> */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdio.h>
#include <string.h>

// Acts as the desktop's clipboard manager for one test run. main makes a 1×1 window, claims
// CLIPBOARD_MANAGER, checks that it really owns it, and then serves SelectionRequest events
// forever. For a SAVE_TARGETS request on that selection it calls takeClipboardText. That function
// asks the CLIPBOARD owner to convert to UTF8_STRING into the SAVED_TEXT property on the manager's
// own window, waits for the SelectionNotify, reads and deletes that property, and writes the raw
// bytes to the file named on the command line. The reply carries the request's property on success
// and None otherwise, so the requestor learns whether the text was kept.
static int takeClipboardText(Display* d, Window w, Atom clipboard, Atom utf8, Atom into, const char* path)
{
    XEvent e;
    // The clipboard owner answers asynchronously: it stores the text on w and then sends a
    // SelectionNotify.
    XConvertSelection(d, clipboard, utf8, into, w, CurrentTime);
    for (;;) {
        XNextEvent(d, &e);
        // Every other event that arrives during this wait is read and dropped, including any
        // SelectionRequest sent to the manager meanwhile.
        if (e.type == SelectionNotify && e.xselection.selection == clipboard)
            break;
    }
    // A None property means the conversion was refused, or CLIPBOARD had no owner.
    if (e.xselection.property == None)
        return 0;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    // The length argument counts 32-bit units, so 1 << 20 allows up to 4 MiB of text; delete=True
    // removes the property once it has been read.
    if (XGetWindowProperty(d, w, into, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data)
            != Success
        || !data)
        return 0;
    FILE* out = fopen(path, "wb");
    if (out) {
        fwrite(data, 1, count, out);
        fclose(out);
    }
    XFree(data);
    // Success means the file could be opened; XFree has already run on both paths.
    return out != NULL;
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    Display* d = XOpenDisplay(NULL);
    if (!d)
        return 1;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
    Atom saveTargets = XInternAtom(d, "SAVE_TARGETS", False);
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom into = XInternAtom(d, "SAVED_TEXT", False);
    // Taking a selection can fail without an error being reported, so ownership is read back on
    // the next line.
    XSetSelectionOwner(d, manager, w, CurrentTime);
    // Another client kept the selection, for example a real clipboard manager already running; the
    // process exits with code 1 and never prints "ready".
    if (XGetSelectionOwner(d, manager) != w)
        return 1;
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != SelectionRequest)
            continue;
        XSelectionRequestEvent* r = &e.xselectionrequest;
        XSelectionEvent reply;
        memset(&reply, 0, sizeof reply);
        reply.type = SelectionNotify;
        reply.display = d;
        reply.requestor = r->requestor;
        reply.selection = r->selection;
        reply.target = r->target;
        reply.time = r->time;
        // Starts as a refusal; only a SAVE_TARGETS request that led to a written file replaces it.
        reply.property = None;
        if (r->selection == manager && r->target == saveTargets
            && takeClipboardText(d, w, clipboard, utf8, into, argv[1]))
            reply.property = r->property;
        // With an empty event mask, the event goes to the client that created the requestor
        // window.
        XSendEvent(d, r->requestor, False, NoEventMask, (XEvent*)&reply);
        XFlush(d);
    }
}
