// SPDX-License-Identifier: GPL-3.0-or-later
/* Starts a program on the X display and reports, from the server's events, when its first window
 * is mapped and first drawn into (XDamage), in milliseconds from the exec.
 *
 *   xwatch [--type TEXT] [--idle SECONDS] [--add N] -- program [args...]
 *
 * --type: once the first window has been drawn, types TEXT and Return through XTest and reports
 *         when the next window is mapped and drawn, counted from the Return.
 * --idle: then leaves the program alone for SECONDS and reports its voluntary context switches
 *         per second over that time, all threads summed.
 * --add N: then adds N entries through the main window as a user does: a click on its "添加",
 *         the add panel painted, a click into each of its three boxes and a text typed, a click
 *         on the panel's "添加". Each add is timed from that click's release to the first damage
 *         to the main window (the button's own repaint, released), to the first damage beyond
 *         the button (the add done, the panel gone, the list) and to the last one before the
 *         window stays undamaged for 50 ms.
 * XWATCH_TRACE set in the environment: each damage during the adds on stderr.
 * One line on stdout: mapped_ms=.. painted_ms=.. [enter_mapped_ms=.. enter_painted_ms=..]
 * [idle_wakeups_per_s=..] [add_open_ms=.. add_first_ms=.. add_list_ms=.. add_settled_ms=..
 * (medians) and add_open_all=a,b,.. add_first_all=.. add_list_all=.. add_settled_all=.. (each
 * add)]. Exit code 0 when every asked figure was taken. The program is ended with SIGKILL
 * afterwards. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int damage_event;
static pid_t child;

/* True when the window says it belongs to the program started (_NET_WM_PID); a window manager's
 * frames do not. */
static int ours(Display* dpy, Window w)
{
    Atom type;
    int format;
    unsigned long n, left;
    unsigned char* data = NULL;
    const Atom pid_atom = XInternAtom(dpy, "_NET_WM_PID", False);
    int yes = 0;
    if (XGetWindowProperty(dpy, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &left, &data) == Success
        && data && n == 1 && format == 32)
        yes = (pid_t)(*(unsigned long*)data) == child;
    if (data)
        XFree(data);
    return yes;
}

/* Waits for the next top-level window that is not override-redirect to be mapped and then drawn
 * into. Windows are created as children of the root, so their creation is seen there; each is
 * then watched itself, since a window manager reparents it before mapping it. */
static int wait_window(Display* dpy, double t0, double timeout_ms, double* mapped, double* painted, Window skip)
{
    Window mapped_win = None;
    *mapped = *painted = -1;
    const int fd = ConnectionNumber(dpy);
    while (now_ms() - t0 < timeout_ms) {
        if (!XPending(dpy)) {
            struct pollfd p = {fd, POLLIN, 0};
            poll(&p, 1, 20);
            continue;
        }
        XEvent e;
        XNextEvent(dpy, &e);
        const double t = now_ms();
        if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(dpy)
            && !e.xcreatewindow.override_redirect) {
            XSelectInput(dpy, e.xcreatewindow.window, StructureNotifyMask);
            XDamageCreate(dpy, e.xcreatewindow.window, XDamageReportNonEmpty);
        } else if (e.type == MapNotify && e.xmap.window == e.xmap.event && !e.xmap.override_redirect
                   && e.xmap.window != skip && mapped_win == None && ours(dpy, e.xmap.window)) {
            mapped_win = e.xmap.window;
            *mapped = t - t0;
        } else if (e.type == damage_event + XDamageNotify) {
            XDamageNotifyEvent* d = (XDamageNotifyEvent*)&e;
            XDamageSubtract(dpy, d->damage, None, None);
            if (d->drawable == mapped_win && *painted < 0) {
                *painted = t - t0;
                return (int)mapped_win;
            }
        }
    }
    return 0;
}

/* Windows come and go while the program starts: a request on one already gone is no fault here. */
static int ignore_error(Display* dpy, XErrorEvent* e)
{
    (void)dpy;
    (void)e;
    return 0;
}

static long voluntary_switches(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR* d = opendir(path);
    if (!d)
        return -1;
    long sum = 0;
    struct dirent* ent;
    while ((ent = readdir(d))) {
        if (ent->d_name[0] == '.')
            continue;
        char status[300], line[256];
        snprintf(status, sizeof status, "/proc/%d/task/%s/status", (int)pid, ent->d_name);
        FILE* f = fopen(status, "r");
        if (!f)
            continue;
        while (fgets(line, sizeof line, f))
            if (strncmp(line, "voluntary_ctxt_switches:", 24) == 0)
                sum += atol(line + 24);
        fclose(f);
    }
    closedir(d);
    return sum;
}

static void type_text(Display* dpy, const char* text)
{
    for (const char* p = text; *p; ++p) {
        char name[2] = {*p, 0};
        KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(name));
        XTestFakeKeyEvent(dpy, code, True, 0);
        XTestFakeKeyEvent(dpy, code, False, 0);
    }
    XSync(dpy, False);
}

/* What watch_damage saw, in ms from its start; -1 for nothing. */
struct damage_seen {
    double first, last;
    double first_outside;  /* the first damage reaching outside `inside` */
};

static int trace;

/* Reads events until `quiet_ms` pass without damage from `dmg`, counted from t0 or from the last
 * damage. With need_damage, at least one damage must come, within timeout_ms of t0. */
static int watch_damage(Display* dpy, Damage dmg, double t0, double quiet_ms, double timeout_ms, int need_damage,
                        const XRectangle* inside, struct damage_seen* seen)
{
    const int fd = ConnectionNumber(dpy);
    seen->first = seen->last = seen->first_outside = -1;
    for (;;) {
        const double t = now_ms();
        const double since = seen->last >= 0 ? t0 + seen->last : t0;
        if ((seen->last >= 0 || !need_damage) && t - since >= quiet_ms)
            return 1;
        if (t - t0 > timeout_ms)
            return 0;
        if (!XPending(dpy)) {
            struct pollfd p = {fd, POLLIN, 0};
            poll(&p, 1, 5);
            continue;
        }
        XEvent e;
        XNextEvent(dpy, &e);
        const XDamageNotifyEvent* d = (XDamageNotifyEvent*)&e;
        if (e.type != damage_event + XDamageNotify || d->damage != dmg)
            continue;
        const double at = now_ms() - t0;
        if (seen->first < 0)
            seen->first = at;
        seen->last = at;
        const XRectangle* r = &d->area;
        if (seen->first_outside < 0
            && (!inside || r->x < inside->x || r->y < inside->y || r->x + r->width > inside->x + inside->width
                || r->y + r->height > inside->y + inside->height))
            seen->first_outside = at;
        if (trace)
            fprintf(stderr, "xwatch: %8.2f ms damage %dx%d at %d,%d\n", at, r->width, r->height, r->x, r->y);
    }
}

/* The pointer moved over a point of the window's client area and pressed there, each followed
 * by the window's repaint (hover, pressed look) settling; the release is left to the caller. */
static int point_and_press(Display* dpy, Window win, Damage dmg, int x, int y)
{
    int rx, ry;
    Window child_win;
    struct damage_seen seen;
    if (!XTranslateCoordinates(dpy, win, DefaultRootWindow(dpy), x, y, &rx, &ry, &child_win))
        return 0;
    XTestFakeMotionEvent(dpy, -1, rx, ry, 0);
    XFlush(dpy);
    if (!watch_damage(dpy, dmg, now_ms(), 100, 3000, 0, NULL, &seen))
        return 0;
    XTestFakeButtonEvent(dpy, 1, True, 0);
    XFlush(dpy);
    return watch_damage(dpy, dmg, now_ms(), 100, 3000, 0, NULL, &seen);
}

static void release(Display* dpy)
{
    XTestFakeButtonEvent(dpy, 1, False, 0);
    XFlush(dpy);
}

static int by_value(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double median_of(const double* v, int n)
{
    double s[n > 0 ? n : 1];
    memcpy(s, v, sizeof(double) * (size_t)n);
    qsort(s, (size_t)n, sizeof(double), by_value);
    return n == 0 ? -1 : n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

static void print_figures(const char* name, const double* v, int n)
{
    printf(" %s_ms=%.2f %s_all=", name, median_of(v, n), name);
    for (int k = 0; k < n; ++k)
        printf("%s%.2f", k ? "," : "", v[k]);
}

/* The main window's resting layout for a client area `width` wide: the side buttons' left edge
 * once the list width the layout tick computes stops changing (buttons 50 wide). */
static int side_button_left(int width)
{
    int list = 320, left = 0;
    for (int k = 0; k < 100; ++k) {
        const double centre = list + (width - list) / 2.0;
        left = (int)(centre - 50 / 2.5);
        const int next = (int)(left * 0.965);
        if (next == list)
            break;
        list = next;
    }
    return left;
}

/* Adds `count` entries through the main window `win`; the figures of each add go into the
 * arrays. Returns the number of adds that were completed. */
static int add_entries(Display* dpy, Window win, int count, double* open, double* first, double* list,
                       double* settled)
{
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(dpy, win, &root, &x, &y, &width, &height, &border, &depth))
        return 0;
    /* Client coordinates of the controls: the side button "添加" (50 x 35 at its left, 25), the
     * panel (300 x 180, centred) and, relative to it, the three boxes (152 x 24 at 58 and 57,
     * 96, 136) and the panel's "添加" (50 x 40 at 229, 61). */
    const int add_x = side_button_left((int)width) + 25, add_y = 25 + 17;
    const int panel_x = (int)(width / 2.0 - 150), panel_y = (int)(height / 2.0 - 90);
    const int box_x = panel_x + 58 + 76;
    const int box_y[3] = {panel_y + 57 + 12, panel_y + 96 + 12, panel_y + 136 + 12};
    const int confirm_x = panel_x + 229 + 25, confirm_y = panel_y + 61 + 20;
    /* The button repaints itself released before it acts; what follows the add reaches beyond it. */
    const XRectangle confirm = {(short)(panel_x + 229), (short)(panel_y + 61), 50, 40};
    /* Every damage, not only the first after a subtract, so none is missed between two. */
    const Damage dmg = XDamageCreate(dpy, win, XDamageReportRawRectangles);
    struct damage_seen seen;
    watch_damage(dpy, dmg, now_ms(), 200, 3000, 0, NULL, &seen);
    int done = 0;
    const char* stopped = NULL;
    for (; done < count; ++done) {
        stopped = "the main window did not settle before the click on its 添加";
        if (!point_and_press(dpy, win, dmg, add_x, add_y))
            break;
        double t = now_ms();
        release(dpy);
        stopped = "no add panel painted";
        if (!watch_damage(dpy, dmg, t, 50, 5000, 1, NULL, &seen))
            break;
        open[done] = seen.first;
        char texts[3][32];
        snprintf(texts[0], sizeof texts[0], "xadd%d", done + 1);
        snprintf(texts[1], sizeof texts[1], "pw%d", done + 1);
        snprintf(texts[2], sizeof texts[2], "note%d", done + 1);
        int typed = 1;
        for (int k = 0; k < 3 && typed; ++k) {
            typed = point_and_press(dpy, win, dmg, box_x, box_y[k]);
            release(dpy);
            type_text(dpy, texts[k]);
            typed = typed && watch_damage(dpy, dmg, now_ms(), 100, 3000, 0, NULL, &seen);
        }
        stopped = "the panel did not settle while its boxes were filled";
        if (!typed || !point_and_press(dpy, win, dmg, confirm_x, confirm_y))
            break;
        if (trace)
            fprintf(stderr, "xwatch: add %d, release at %.3f ms (CLOCK_MONOTONIC)\n", done + 1, now_ms());
        t = now_ms();
        release(dpy);
        stopped = "no repaint beyond the panel's 添加 within 5 s";
        if (!watch_damage(dpy, dmg, t, 50, 5000, 1, &confirm, &seen) || seen.first_outside < 0)
            break;
        stopped = NULL;
        first[done] = seen.first;
        list[done] = seen.first_outside;
        settled[done] = seen.last;
    }
    if (stopped)
        fprintf(stderr, "xwatch: add %d of %d: %s\n", done + 1, count, stopped);
    XDamageDestroy(dpy, dmg);
    return done;
}

int main(int argc, char** argv)
{
    const char* text = NULL;
    double idle_s = 0;
    int adds = 0;
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (strcmp(argv[i], "--type") == 0 && i + 1 < argc)
            text = argv[++i];
        else if (strcmp(argv[i], "--idle") == 0 && i + 1 < argc)
            idle_s = atof(argv[++i]);
        else if (strcmp(argv[i], "--add") == 0 && i + 1 < argc)
            adds = atoi(argv[++i]);
    }
    if (i + 1 >= argc) {
        fprintf(stderr, "usage: xwatch [--type TEXT] [--idle SECONDS] [--add N] -- program [args...]\n");
        return 2;
    }
    trace = getenv("XWATCH_TRACE") != NULL;
    Display* dpy = XOpenDisplay(NULL);
    int damage_error;
    if (!dpy || !XDamageQueryExtension(dpy, &damage_event, &damage_error)) {
        fprintf(stderr, "xwatch: no display with the DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(ignore_error);
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    pid_t pid;
    const double t0 = now_ms();
    if (posix_spawn(&pid, argv[i + 1], NULL, NULL, argv + i + 1, environ) != 0) {
        perror("xwatch: spawn");
        return 2;
    }
    child = pid;
    int ok = 1;
    double mapped, painted;
    const Window first = (Window)wait_window(dpy, t0, 20000, &mapped, &painted, None);
    printf("mapped_ms=%.2f painted_ms=%.2f", mapped, painted);
    ok = first != None;
    if (ok && text) {
        usleep(300 * 1000);  /* the program settles after its first frame */
        type_text(dpy, text);
        usleep(100 * 1000);
        const KeyCode enter = XKeysymToKeycode(dpy, XK_Return);
        const double t1 = now_ms();
        XTestFakeKeyEvent(dpy, enter, True, 0);
        XTestFakeKeyEvent(dpy, enter, False, 0);
        XFlush(dpy);
        const Window next = (Window)wait_window(dpy, t1, 20000, &mapped, &painted, first);
        printf(" enter_mapped_ms=%.2f enter_painted_ms=%.2f", mapped, painted);
        ok = next != None;
        if (ok && idle_s > 0) {
            sleep(1);
            const long a = voluntary_switches(pid);
            const double ta = now_ms();
            usleep((useconds_t)(idle_s * 1e6));
            const long b = voluntary_switches(pid);
            const double tb = now_ms();
            printf(" idle_wakeups_per_s=%.2f", (b - a) / ((tb - ta) / 1e3));
            ok = a >= 0 && b >= 0;
        }
        if (ok && adds > 0) {
            double open[adds], first[adds], list[adds], settled[adds];
            const int done = add_entries(dpy, next, adds, open, first, list, settled);
            print_figures("add_open", open, done);
            print_figures("add_first", first, done);
            print_figures("add_list", list, done);
            print_figures("add_settled", settled, done);
            ok = done == adds;
        }
    }
    printf("\n");
    fflush(stdout);
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    XCloseDisplay(dpy);
    return ok ? 0 : 1;
}
