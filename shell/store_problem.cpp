#include "shell/store_problem.h"

#include "shell/message_box.h"

#include <QDir>

namespace shell {

QString storeBusyText()
{
    return QStringLiteral("数据库正被其他程序使用，请稍后再试");
}

QString storeDamagedText(const QString& storePath)
{
    return QStringLiteral("数据库文件已损坏：%1\n请用备份的副本替换此文件。").arg(QDir::toNativeSeparators(storePath));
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
