/* Starts a program on the X display and reports, from the server's events, when its first window
 * is mapped and first drawn into (XDamage), in milliseconds from the exec.
 *
 *   xwatch [--type TEXT] [--idle SECONDS] -- program [args...]
 *
 * --type: once the first window has been drawn, types TEXT and Return through XTest and reports
 *         when the next window is mapped and drawn, counted from the Return.
 * --idle: then leaves the program alone for SECONDS and reports its voluntary context switches
 *         per second over that time, all threads summed.
 * One line on stdout: mapped_ms=.. painted_ms=.. [enter_mapped_ms=.. enter_painted_ms=..]
 * [idle_wakeups_per_s=..]. Exit code 0 when every asked figure was taken. The program is ended
 * with SIGKILL afterwards. */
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

int main(int argc, char** argv)
{
    const char* text = NULL;
    double idle_s = 0;
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (strcmp(argv[i], "--type") == 0 && i + 1 < argc)
            text = argv[++i];
        else if (strcmp(argv[i], "--idle") == 0 && i + 1 < argc)
            idle_s = atof(argv[++i]);
    }
    if (i + 1 >= argc) {
        fprintf(stderr, "usage: xwatch [--type TEXT] [--idle SECONDS] -- program [args...]\n");
        return 2;
    }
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
    }
    printf("\n");
    fflush(stdout);
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    XCloseDisplay(dpy);
    return ok ? 0 : 1;
}
