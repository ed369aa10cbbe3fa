// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a real X server with a window manager (openbox) and a clipboard manager: what
// only a desktop shows. The test starts its own Xvfb; VORBEL_DISPLAY is the first display number
// it tries (99 by default), as for tools/smoke.
//
// Run with "--scenario <way> <program directory>", the executable is a copy of the program that
// signs in, copies a row and ends the way given, through the same code the program runs.

// GCC 12 takes "text" + std::to_string(n) for an overlapping copy (its bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "book/copying_rules.h"
#include "book/main_window.h"
#include "shell/message_box.h"
#include "app/book_handover.h"
#include "app/startup.h"
#include "shell/window_layer.h"
#include "signin/admin_window.h"
#include "signin/login_window.h"
#include "signin/new_user_window.h"
#include "tests/support/message_boxes.h"
#include "tests/support/program_dir.h"
#include "tests/support/windows.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::ProgramDir;

namespace {

// Tests what only a real X desktop shows, with one executable in two roles. Run plainly, main
// starts a Desktop (Xvfb on the first free display plus openbox, waited for until openbox marks
// the root window) and only then builds the QApplication, so Qt's xcb connection uses that
// display. The TestDesktop slots then check three things: that windows are centred by their
// window-manager frame, read from the X window tree; that copied text reaches the
// clipboard_manager helper however the program ends; and that middle-button paste obeys the typing
// limit. With "--scenario", main instead runs playScenario in a child copy that signs in, copies
// row 0 and ends the way it is told.
const QString kAccount = QStringLiteral("mail@example.com");
const QString kPassword = QStringLiteral("口令-2024");
const QString kNote = QStringLiteral("工作");

// ---- The desktop: Xvfb and openbox, started before Qt connects --------------------------------

pid_t spawn(const std::vector<std::string>& args, int keepFd = -1)
{
    // In the parent this returns the child's pid, or -1 if fork failed; the rest of the function
    // runs only in the child.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child closes inherited descriptors 3 to 255 so that a started program holds only stdio
    // plus keepFd. For Xvfb, keepFd is the write end of the readiness pipe.
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) close(fd);
    execvp(argv[0], argv.data());
    // Reached only if execvp failed; 127 is the shell's "command not found" status, and _exit
    // skips the parent's atexit handlers and stdio flushing.
    _exit(127);
}

// Owns the Xvfb and openbox processes for the test run; pid 0 means not started. display stays
// empty until a server has reported ready.
struct Desktop {
    pid_t server = 0, windowManager = 0;
    std::string display;

    bool start()
    {
        const char* first = std::getenv("VORBEL_DISPLAY");
        // An unset or empty VORBEL_DISPLAY gives 99. atoi turns non-numeric text into 0, and 50
        // numbers are tried from there, e.g. :99 to :148.
        const int from = first && *first ? std::atoi(first) : 99;
        for (int n = from; n < from + 50 && display.empty(); ++n) {
            // An existing lock file means another server holds that number, so it is skipped
            // without starting anything.
            if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0) continue;
            int ready[2];
            if (pipe(ready) != 0) return false;
            // -displayfd makes Xvfb write its display number to that descriptor once it accepts
            // connections. Passing ready[1] as keepFd keeps it open through spawn's close loop.
            server = spawn({"Xvfb", ":" + std::to_string(n), "-displayfd", std::to_string(ready[1]), "-screen", "0",
                            "1024x768x24", "-nolisten", "tcp"},
                           ready[1]);
            // The parent drops its copy of the write end so the read loop below sees end-of-file
            // if Xvfb exits before writing.
            close(ready[1]);
            // The server writes the number, then a newline: read both before letting go of the
            // pipe, or it dies writing the second.
            std::string number;
            char ch;
            while (read(ready[0], &ch, 1) == 1 && ch != '\n') number += ch;
            close(ready[0]);
            // No number means the server ended without becoming ready; it is reaped and the loop
            // goes on to the next display number.
            if (!number.empty()) {
                display = ":" + std::to_string(n);
            } else {
                waitpid(server, nullptr, 0);
                server = 0;
            }
        }
        if (display.empty()) return false;
        // Exported so openbox, the xcb_connect(nullptr) below and the later QApplication all
        // connect to this server.
        setenv("DISPLAY", display.c_str(), 1);
        windowManager = spawn({"openbox"});
        return waitForWindowManager();
    }

    // openbox announces itself on the root window once it manages windows.
    static bool waitForWindowManager()
    {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) return false;
        // The root of the first screen; Xvfb was started with a single screen 0.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char* name = "_NET_SUPPORTING_WM_CHECK";
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        bool found = false;
        // Up to 500 polls 10 ms apart, about five seconds. If interning the atom failed, the loop
        // never runs and the method reports false.
        for (int i = 0; i < 500 && atom && !found; ++i) {
            // Asks for one WINDOW-typed 32-bit value; a non-empty value means openbox has set the
            // check window.
            auto* p = xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            found = p && xcb_get_property_value_length(p) > 0;
            std::free(p);
            if (!found) usleep(10000);
        }
        std::free(atom);
        xcb_disconnect(c);
        return found;
    }

    ~Desktop()
    {
        // Stops openbox before the server, waiting for each in turn. A pid of 0, or -1 from a
        // failed fork, is skipped.
        for (pid_t pid : {windowManager, server}) {
            if (pid <= 0) continue;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// ---- The scenario a child copy of this executable plays ------------------------------------

using testsupport::signIn;
using testsupport::theBook;

// Sends the EWMH _NET_CLOSE_WINDOW request to the root window with the substructure masks, which
// is how the window manager receives it; the window manager then closes the window as its close
// box would.
void askWindowManagerToClose(QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    const char* name = "_NET_CLOSE_WINDOW";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    // If the atom could not be interned, the message goes out with type None.
    message.type = atom ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2;  // asked for by the user, through a pager
    std::free(atom);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

// Return codes: 3 when no active book window appeared after sign-in, 4 when the chosen way did not
// end the process, and the event loop's result for "login window closed". For the other ways the
// program is expected to exit inside the calls below, with the codes listed in
// copiedTextOutlivesTheProgram_data.
int playScenario(const QString& way, const QString& programDir)
{
    app::setupFonts();
    app::installStoreHandlers();
    testsupport::MessageBoxes boxes;  // answers the fatal error's box
    app::applyProgramSkin(programDir);
    auto* login = new signin::LoginWindow(programDir);
    app::leadToTheBook(*login);
    login->show();
    signIn(*login, QStringLiteral("alice"), QStringLiteral("a"));
    book::MainWindow* b = theBook();
    if (!b || !QTest::qWaitForWindowActive(b)) return 3;
    // Selects row 0 as a whole row so Ctrl+C copies that entry. The test compares the saved text
    // with rowsText of exactly that single entry.
    b->主界面_超级列表框->selectionModel()->select(b->主界面_超级列表框->model()->index(0, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(b->主界面_超级列表框, Qt::Key_C, Qt::ControlModifier);
    if (way == QLatin1String("Esc")) {
        QTest::keyClick(b->主界面_超级列表框, Qt::Key_Escape);
    } else if (way == QLatin1String("close box")) {
        // The window manager closes it, as its close box does.
        askWindowManagerToClose(b);
        // Leaves five seconds for the client message to reach openbox and come back as a close.
        QTest::qWait(5000);
    } else if (way == QLatin1String("fatal error")) {
        // The user reads the error box and presses its button.
        auto* answer = new QTimer(login);
        QObject::connect(answer, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()
                                                               && box->objectName() == QLatin1String("vorbel_fatal_box"))
                    box->button(QMessageBox::Ok)->click();
        });
        answer->start(10);
        b->主界面_返回按钮->click();
        QTest::qWait(100);
        // The user "bad" was set up by copiedTextOutlivesTheProgram with a table whose 用户名 column
        // is INT; signing in as that user takes the fatal path, which is expected to exit with
        // 255.
        signIn(*login, QStringLiteral("bad"), QStringLiteral("1"));
    } else if (way == QLatin1String("login window closed")) {
        // Back to the login window, then Esc there: the loop ends and Qt tears down, as when
        // the program's main() returns.
        b->主界面_返回按钮->click();
        // Needed so that Esc closing the login window destroys it; the destroyed signal then ends
        // the loop started below.
        login->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(login, &QObject::destroyed, qApp, &QCoreApplication::quit);
        // Delayed 100 ms so that the keypress arrives after exec has started the loop that
        // destroyed() will quit.
        QTimer::singleShot(100, login, [login] { QTest::keyClick(login->用户名_编辑框, Qt::Key_Escape); });
        return QApplication::exec();
    }
    return 4;  // the program should have ended by now
}

// ---- The tests -----------------------------------------------------------------------------

// The window's frame as the X server has it: the ancestor the window manager made below the root.
QRect frameOnServer(QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    for (;;) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree) return {};
        const xcb_window_t parent = tree->parent, root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_NONE) break;
        w = parent;
    }
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g) return {};
    const QRect r(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    std::free(g);
    return r;
}

}  // namespace

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    // Fonts are set in the test process too, so the measured window sizes come from the same fonts
    // the program uses.
    void initTestCase() { app::setupFonts(); }

    void windowsCentredByTheirFrame_data();
    void windowsCentredByTheirFrame();
    void copiedTextOutlivesTheProgram_data();
    void copiedTextOutlivesTheProgram();
    void middleButtonPasteIsCut();
};

void TestDesktop::windowsCentredByTheirFrame_data()
{
    QTest::addColumn<QString>("window");
    // Each name selects a branch in windowsCentredByTheirFrame; the two names ending in "box" take
    // the modal-box path.
    for (const char* w : {"login", "new user", "administration", "main", "message box", "fatal error box"})
        QTest::newRow(w) << w;
}

void TestDesktop::windowsCentredByTheirFrame()
{
    QFETCH(QString, window);
    ProgramDir dir;
    dir.addUser(QStringLiteral("alice"), QStringLiteral("a"));
    // Centred within a pixel: the frame's middle against the work area's middle, both axes.
    const auto offCentre = [](QWidget* w) {
        const QRect f = frameOnServer(w);
        const QRect area = w->screen()->availableGeometry();
        return QPointF(f.x() + f.width() / 2.0 - (area.x() + area.width() / 2.0),
                       f.y() + f.height() / 2.0 - (area.y() + area.height() / 2.0));
    };
    const auto centred = [](QPointF off) { return qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1; };
    const auto failure = [](QPointF off) {
        return QStringLiteral("the frame's middle is off by %1, %2").arg(off.x()).arg(off.y()).toUtf8();
    };

    // messageBox and fatalDataTypeError block in their own loop, so a 20 ms timer inside that loop
    // measures the box and then clicks it. seen starts at 1000,1000 so that a box never seen fails
    // the check.
    if (window.endsWith(QLatin1String("box"))) {
        // The box runs its own loop: it is measured from inside, then answered.
        QPointF seen(1000, 1000);
        QElapsedTimer clock;
        clock.start();
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                seen = offCentre(box);
                const bool framed = frameOnServer(box).height() > box->height();
                // Clicks once the box is framed and centred, or after three seconds regardless, so
                // the blocking call always returns; the last measurement decides the test.
                if ((framed && centred(seen)) || clock.elapsed() > 3000) box->findChild<QPushButton*>()->click();
            }
        });
        watch.start(20);
        // A no-op exit handler keeps the fatal error from ending the test process; it is cleared
        // again before verifying.
        shell::setExitHandler([](int) {});
        if (window == QLatin1String("message box")) shell::messageBox(QStringLiteral("请输入用户名"));
        else app::fatalDataTypeError();
        shell::setExitHandler(nullptr);
        QVERIFY2(centred(seen), failure(seen).constData());
        return;
    }

    // Answers any message box the window raises while it is being shown.
    testsupport::MessageBoxes boxes;
    std::unique_ptr<QWidget> w;
    if (window == QLatin1String("login")) w = std::make_unique<signin::LoginWindow>(dir.path());
    else if (window == QLatin1String("new user")) w = std::make_unique<signin::NewUserWindow>(dir.path(), [] {});
    else if (window == QLatin1String("administration")) w = std::make_unique<signin::AdminWindow>(dir.path(), [] {});
    else w = std::make_unique<book::MainWindow>(dir.path(), book::LoginLink{QStringLiteral("alice"), [] {}});
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // The window manager frames it: the frame is larger than the client area.
    QTRY_VERIFY(frameOnServer(w.get()).height() > w->height());
    QTRY_VERIFY2(centred(offCentre(w.get())), failure(offCentre(w.get())).constData());
}

// manager=false checks that ending on Esc does not wait when nobody owns CLIPBOARD_MANAGER. 255 is
// the fatal error's exit code.
void TestDesktop::copiedTextOutlivesTheProgram_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("manager");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("Esc") << "Esc" << true << 0;
    QTest::newRow("close box") << "close box" << true << 0;
    QTest::newRow("the fatal error's exit") << "fatal error" << true << 255;
    QTest::newRow("no clipboard manager: Esc still ends at once") << "Esc" << false << 0;
    QTest::newRow("the login window closed, through Qt's own teardown") << "login window closed" << true << 0;
}

void TestDesktop::copiedTextOutlivesTheProgram()
{
    QFETCH(QString, way);
    QFETCH(bool, manager);
    QFETCH(int, exitCode);
    ProgramDir dir;
    dir.addUser(QStringLiteral("alice"), QStringLiteral("a"));
    dir.addEntry(QStringLiteral("alice"), kAccount, kPassword, kNote);
    // Adds user "bad" with a table whose 用户名 column is INT and holds 5; this is the data the
    // fatal-error scenario signs in with.
    QVERIFY(dir.exec(QStringLiteral("insert into management(username,password1,password2) values('bad','1','1')")));
    QVERIFY(dir.exec(QStringLiteral("CREATE TABLE bad (ID INT, 用户名 INT, 口令 TEXT, 备注 NOTE)")));
    QVERIFY(dir.exec(QStringLiteral("insert into bad values(1,5,'x','y')")));
    const QString saved = dir.file(QStringLiteral("saved.txt"));

    // The helper is started and "ready" is awaited before the program starts, so it already owns
    // CLIPBOARD_MANAGER when the program ends.
    QProcess clipboardManager;
    if (manager) {
        clipboardManager.start(qEnvironmentVariable("VORBEL_BUILD_DIR") + QStringLiteral("/tests/clipboard_manager"), {saved});
        QVERIFY(clipboardManager.waitForReadyRead(5000));
        QCOMPARE(clipboardManager.readLine().trimmed(), QByteArray("ready"));
    }
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same executable; with exactly these three arguments, main takes the scenario
    // branch.
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scenario"), way, dir.path()});
    // The 30-second limit also covers the close-box scenario's five-second wait.
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    if (manager) {
        QFile file(saved);
        QVERIFY2(file.open(QIODevice::ReadOnly), "the clipboard manager was given nothing");
        // The helper writes the file only after a successful SAVE_TARGETS, so its contents prove
        // that the copied row outlived the program.
        QCOMPARE(QString::fromUtf8(file.readAll()), book::rowsText({{kAccount, kPassword, kNote}}));
        // The helper loops forever, so it is killed once the file has been checked.
        clipboardManager.kill();
        clipboardManager.waitForFinished();
    } else {
        // With no helper running, nothing writes the file.
        QVERIFY(!QFile::exists(saved));
    }
}

// X11's selection paste, which only a desktop has, is cut like any other insertion.
void TestDesktop::middleButtonPasteIsCut()
{
    QLineEdit box;
    box.resize(300, 30);
    shell::limitTyping(&box);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(QGuiApplication::clipboard()->supportsSelection());
    box.setText(QStringLiteral("abcd"));
    box.setCursorPosition(2);
    // The text is 2 characters plus 18 X's, 20 in all. Inserted at position 2 of "abcd", it is cut
    // to its first 12 characters, "cd" plus ten X's, giving 16 characters in all.
    QGuiApplication::clipboard()->setText(QStringLiteral("cd") + QString(18, QLatin1Char('X')), QClipboard::Selection);
    int x = 0;
    while (x < box.width() && box.cursorPositionAt(QPoint(x, box.height() / 2)) < 2) ++x;
    QTest::mouseClick(&box, Qt::MiddleButton, Qt::NoModifier, QPoint(x, box.height() / 2));
    QCOMPARE(box.text(), QStringLiteral("abcdXXXXXXXXXXcd"));
}

int main(int argc, char** argv)
{
    // The scenario child needs its own QApplication; quitOnLastWindowClosed is false so hiding the
    // login window does not end the loop.
    if (argc == 4 && std::strcmp(argv[1], "--scenario") == 0) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return playScenario(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    // Started before any QApplication exists, because the xcb platform connects to DISPLAY when
    // QApplication is constructed.
    Desktop desktop;
    if (!desktop.start()) {
        std::fprintf(stderr, "tst_desktop: could not start Xvfb and openbox\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result;
    {
        QApplication app(argc, argv);
        TestDesktop test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "tst_desktop.moc"
