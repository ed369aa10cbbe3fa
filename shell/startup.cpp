/*
 * Prepares the process around the QApplication: font substitutions and the default face, an early
 * fontconfig load on its own thread, the icon set and desktop entry, glibc heap thresholds, and
 * the store's fatal data-type handler. It also holds the texts and boxes for a store that cannot
 * be opened or written. setupFonts and setupIcon act on the application, so they need it to exist,
 * while the fontconfig thread is started before it and must be joined.
 */
#include "shell/startup.h"

#include "shell/message_box.h"
#include "shell/window_layer.h"
#include "store/store.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QAbstractButton>
#include <QMessageBox>

#ifdef VORBEL_FONTCONFIG
#include <fontconfig/fontconfig.h>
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

namespace shell {

void setupFonts()
{
    // Substitutions are looked up by family name, so both spellings of each face are mapped.
    QFont::insertSubstitution(QStringLiteral("楷体"), QStringLiteral("AR PL UKai CN"));
    QFont::insertSubstitution(QStringLiteral("KaiTi"), QStringLiteral("AR PL UKai CN"));
    QFont::insertSubstitution(QStringLiteral("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei"));
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"));
    QFont face = QApplication::font();
    face.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
    QApplication::setFont(face);
}

std::thread loadFontConfigurationAhead()
{
#ifdef VORBEL_FONTCONFIG
    // Starting a thread throws std::system_error when none can be made; the catch turns that into
    // the empty return below.
    try {
        // fontconfig sets its loaded configuration up once, atomically; Qt's own FcInit then
        // finds it there.
        return std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
#endif
    // A default std::thread is not joinable, and join() on it throws, so check joinable() before
    // joining.
    return {};
}

void setupIcon()
{
    // Registers the resources first, so the ":/assets" paths below can be found.
    loadIconAssets();
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/assets/icon/vorbel-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QLatin1String(kDesktopEntry));
}

void keepFreedMemory()
{
#if defined(__GLIBC__)
    // 32 << 20 is 32 MiB: blocks below that come from the heap rather than a mapping of their own,
    // and setting the value stops glibc from moving it. 64 MiB of free space may then sit at the
    // heap's top before it is trimmed back.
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
    // Sizes the box to the renamed button before centring, since the centre is worked out from the
    // window's size.
    box.adjustSize();
    centreOnScreen(&box);
    box.exec();
    // exitProcess ends the process unless an exit handler was set, so no atShutdown routine runs;
    // _Exit(-1) reports status 255 to a POSIX parent.
    exitProcess(-1);
}

void installFatalDataTypeHandler()
{
    store::setFatalDataTypeHandler([] { fatalDataTypeError(); });
}

QString storeUnavailableText(const QString& storePath)
{
    return QStringLiteral("无法打开数据库文件：%1\n请确认文件存在且未损坏。").arg(QDir::toNativeSeparators(storePath));
}

void reportStoreUnavailable(const QString& storePath)
{
    messageBox(storeUnavailableText(storePath));
}

QString storeReadOnlyText(const QString& storePath)
{
    return QStringLiteral("数据库文件只能读取，更改将无法保存：%1").arg(QDir::toNativeSeparators(storePath));
}

void reportStoreReadOnly(const QString& storePath)
{
    messageBox(storeReadOnlyText(storePath));
}

}  // namespace shell
