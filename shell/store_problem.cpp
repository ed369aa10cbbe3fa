// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/store_problem.h"

#include "shell/message_box.h"
#include "store/backup.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QThread>

namespace shell {

QString storeBusyText()
{
    return QStringLiteral("数据库正被其他程序使用，请稍后再试");
}

QString storeDamagedText(const QString& storePath)
{
    const std::string copy = store::backup::newestSoundCopy(QFile::encodeName(storePath).toStdString());
    return storeDamagedText(storePath, QFile::decodeName(QByteArray::fromStdString(copy)));
}

QString storeDamagedText(const QString& storePath, const QString& soundCopy)
{
    QString text = QStringLiteral("数据库文件已损坏：%1\n请用备份的副本替换此文件。").arg(QDir::toNativeSeparators(storePath));
    if (!soundCopy.isEmpty())
        text += QStringLiteral("\n最近一份完好的备份：%1").arg(QDir::toNativeSeparators(soundCopy));
    return text;
}

QString storeUnreadableText(const QString& storePath)
{
    return QStringLiteral("无法读取数据库文件：%1").arg(QDir::toNativeSeparators(storePath));
}

QString storeFullText(const QString& storePath)
{
    return QStringLiteral("磁盘已满，未能写入数据库文件：%1\n请腾出磁盘空间后再试。").arg(QDir::toNativeSeparators(storePath));
}

QString storeProblemText(store::Failure failure, const QString& storePath)
{
    switch (failure) {
    case store::Failure::Busy:
        return storeBusyText();
    case store::Failure::Damaged:
        return storeDamagedText(storePath);
    case store::Failure::Unreadable:
        return storeUnreadableText(storePath);
    case store::Failure::Full:
        return storeFullText(storePath);
    case store::Failure::None:
    case store::Failure::Refused:
        return {};
    }
    return {};
}

namespace {

bool onGuiThread()
{
    // The windows belong to the GUI thread; a store read elsewhere waits unseen.
    return qGuiApp && QThread::currentThread() == qGuiApp->thread();
}

// While the wait's events are handled: whatever could start a second store action waits for the
// first to end. Timers other than the windows' own fire again once let through (an assistive
// technology's press is a timer of the button's), and a close request from the frame is asked
// again by the user.
class HeldBack : public QObject {
public:
    HeldBack() { QCoreApplication::instance()->installEventFilter(this); }
    ~HeldBack() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Timer:
            // A window's own timer brings its repaint.
            return !watched->isWindowType();
        case QEvent::Close:
            event->ignore();
            return true;
        default:
            return false;
        }
    }
};

}  // namespace

void keepAnswering()
{
    static bool answering = false;
    if (answering || !onGuiThread())
        return;
    answering = true;
    {
        HeldBack held;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    answering = false;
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
