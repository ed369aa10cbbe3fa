// SPDX-License-Identifier: GPL-3.0-or-later
// The password book: the start-up, then the login window, then one message loop until no window
// is left. Every setting that holds for the whole process is made here, in this order.
#include "app/book_handover.h"
#include "app/startup.h"
#include "shell/program_dir.h"
#include "signin/login_window.h"
#include "store/backup.h"
#include "store/undumpable.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before any password is in memory: no core file, no reading by other processes.
    store::makeUndumpable();
    app::keepFreedMemory();
    // The login window's first edit box makes Qt read the font configuration; read here, beside
    // QApplication's start, it is ready by then.
    std::thread fontConfiguration = app::loadFontConfigurationAhead();
    QApplication application(argc, argv);
    // A hidden window still exists: the login window hides while the main window is open, and
    // closing some other window must not end the loop. The login window lives from start to
    // end, so the loop ends when it has gone.
    QApplication::setQuitOnLastWindowClosed(false);
    app::setupFonts();
    app::installStoreHandlers();

    // Done by now as a rule; joined before anything can end the process.
    if (fontConfiguration.joinable()) fontConfiguration.join();
    const shell::DirPath programDir = shell::programDirectory();
    app::applyProgramSkin(programDir);
    // For the whole run: no restore replaces the store under the windows.
    store::backup::holdStore(store::storePath(programDir.bytes()));
    auto* login = new signin::LoginWindow(programDir);
    app::leadToTheBook(*login);
    // The icon (eight sizes decoded, then handed to the window system) is no part of the first
    // frame; the task bar takes it a moment after the window maps.
    QObject::connect(login, &signin::LoginWindow::firstFrameDone, [] { app::setupIcon(); });
    login->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(login, &QObject::destroyed, &application, &QCoreApplication::quit);
    login->show();
    return application.exec();
}
