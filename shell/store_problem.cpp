#include "shell/store_problem.h"

#include "store/backup.h"

#include <QDir>
#include <QFile>
#include <QCursor>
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

bool isStoreProblem(store::Failure failure)
{
    return failure == store::Failure::Busy || failure == store::Failure::Damaged
           || failure == store::Failure::Unreadable;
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
    default:
        return {};
    }
}

StoreAction::StoreAction()
{
    static const bool cursorShown = [] {
        store::setWaitNotifier([](bool waiting) {
            // The cursor belongs to the GUI thread; a store read elsewhere waits unseen.
            if (!qGuiApp || QThread::currentThread() != qGuiApp->thread())
                return;
            if (waiting)
                QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            else
                QGuiApplication::restoreOverrideCursor();
        });
        return true;
    }();
    (void)cursorShown;
}

}  // namespace shell
