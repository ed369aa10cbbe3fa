// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "shell/skin.h"
#include "shell/store_problem.h"
#include "shell/window_layer.h"
#include "store/store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QThread>

#ifdef VORBEL_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <system_error>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The icon lives in the static library's resources, which must be pulled in by hand.
static void loadIconAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace app {

std::thread loadFontConfigurationAhead()
{
#ifdef VORBEL_FONTCONFIG
    try {
        // fontconfig sets its loaded configuration up once, atomically; Qt's own FcInit then
        // finds it there.
        return std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
#endif
    return {};
}

void setupFonts()
{
    QFont::insertSubstitution(QStringLiteral("楷体"), QStringLiteral("AR PL UKai CN"));
    QFont::insertSubstitution(QStringLiteral("KaiTi"), QStringLiteral("AR PL UKai CN"));
    QFont::insertSubstitution(QStringLiteral("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei"));
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"));
    QFont face = QApplication::font();
    face.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
    QApplication::setFont(face);
}

// Every load of the list builds its rows anew: megabytes for 10,000 entries, in blocks that glibc
// would map for each load and hand back to the kernel when freed, so the next load faults every
// page in again (734 faults, about 8 ms, in the first add after a sign-in on the machine
// measured).
void keepFreedMemory()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

QString fatalDataTypeText()
{
    return QStringLiteral("运行时错误 5：数据类型不匹配。\n程序将退出。");
}

void fatalDataTypeError()
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), fatalDataTypeText(), QMessageBox::Ok, nullptr);
    box.setObjectName(QStringLiteral("vorbel_fatal_box"));
    box.setWindowModality(Qt::ApplicationModal);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.adjustSize();
    shell::centreOnScreen(&box);
    box.exec();
    shell::exitProcess(-1);
}

void showWaitCursor(bool waiting)
{
    // The cursor belongs to the GUI thread; a store read elsewhere waits unseen.
    if (!qGuiApp || QThread::currentThread() != qGuiApp->thread())
        return;
    if (!waiting) {
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The busy cursor reaches the screen at once.
    shell::keepAnswering();
}

void installStoreHandlers()
{
    store::setFatalDataTypeHandler([] { fatalDataTypeError(); });
    store::setWaitNotifier(showWaitCursor);
    store::setWaitTick(shell::keepAnswering);
}

void applyProgramSkin(const shell::DirPath& programDir)
{
    shell::applySkin(shell::kProgramSkin, programDir);
}

void setupIcon()
{
    loadIconAssets();
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/assets/icon/vorbel-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QLatin1String(kDesktopEntry));
}

}  // namespace app
