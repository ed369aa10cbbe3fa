// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/daily_backup.h"

#include "shell/message_box.h"
#include "shell/store_problem.h"
#include "store/run_state.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <system_error>

namespace shell {

namespace {

QString fromBytes(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Calls `then` once the window's first frame is out, or a moment after it was shown when it is
// never painted (not exposed on any screen). Goes with the window.
class FirstFrame : public QObject {
public:
    // Parented to the window, it is deleted with it. The one-second timer is the fallback when no
    // Paint ever comes.
    FirstFrame(QWidget* window, std::function<void()> then) : QObject(window), then_(std::move(then))
    {
        window->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { fire(); });
    }

    bool eventFilter(QObject*, QEvent* e) override
    {
        // Queued, so the frame painted now is flushed first.
        if (e->type() == QEvent::Paint && !queued_) {
            // queued_ stops later paints from queueing more calls. fired_ makes sure the timer and
            // the paint path run `then` only once between them.
            queued_ = true;
            QTimer::singleShot(0, this, [this] { fire(); });
        }
        return false;
    }

private:
    void fire()
    {
        if (fired_)
            return;
        fired_ = true;
        then_();
        deleteLater();
    }

    std::function<void()> then_;
    bool queued_ = false;
    bool fired_ = false;
};

}  // namespace

QString backupFailedText(const QString& copyPath, store::backup::CopyFailure failure, const QString& detail)
{
    using store::backup::CopyFailure;
    QString why;
    switch (failure) {
    // Full, NoAccess and Busy get a fixed reason. Every other failure shows `detail` as given.
    case CopyFailure::Full:
        why = QStringLiteral("磁盘已满");
        break;
    case CopyFailure::NoAccess:
        why = QStringLiteral("备份文件夹不能写入");
        break;
    case CopyFailure::Busy:
        why = QStringLiteral("数据库正被其他程序使用");
        break;
    case CopyFailure::None:
    case CopyFailure::Exists:
    case CopyFailure::Other:
    case CopyFailure::Damaged:
    case CopyFailure::NotAStore:
        why = detail;
        break;
    }
    return QStringLiteral("无法备份数据库文件到：%1\n原因：%2\n下次登陆时将再试一次。")
        .arg(QDir::toNativeSeparators(copyPath), why);
}

DailyBackup& DailyBackup::of(QObject* owner)
{
    // There is one DailyBackup per owner: an existing direct child is reused, otherwise a new
    // child is made, which the owner then deletes.
    if (auto* one = owner->findChild<DailyBackup*>(QString(), Qt::FindDirectChildrenOnly))
        return *one;
    return *new DailyBackup(owner);
}

DailyBackup::DailyBackup(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("daily_backup"));
}

DailyBackup::~DailyBackup()
{
    // Waits for a running worker, because its queued call and its captured `this` point at this
    // object.
    if (worker_.joinable())
        worker_.join();
}

void DailyBackup::afterSignIn(const std::string& storePath, QWidget* shown)
{
    if (!shown) {
        start(storePath);
        return;
    }
    // The backup starts once the shown window has drawn its first frame, or after FirstFrame's
    // fallback delay.
    new FirstFrame(shown, [this, storePath] { start(storePath); });
}

void DailyBackup::start(const std::string& storePath)
{
    // Skipped while a run is under way, after damage was found in this session, or when damage is
    // already known for this store.
    if (running_ || damageFound_ || store::damageKnown(storePath))
        return;
    // An earlier, finished thread is joined first, because assigning to a joinable std::thread
    // ends the program.
    if (worker_.joinable())
        worker_.join();
    running_ = true;
    try {
        worker_ = std::thread([this, storePath] {
            const store::backup::DailyResult result = store::backup::backUpToday(storePath);
            // Found in this thread too: the check reads every copy.
            const QString soundCopy = result.outcome == store::backup::Daily::Damaged
                                          ? fromBytes(store::backup::newestSoundCopy(storePath))
                                          : QString();
            // The result goes back by a queued call, so done() runs in this object's thread rather
            // than the worker's.
            QMetaObject::invokeMethod(
                this, [this, storePath, result, soundCopy] { done(storePath, result, soundCopy); },
                Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the next sign-in tries again.
        running_ = false;
    }
}

void DailyBackup::done(const std::string& storePath, const store::backup::DailyResult& result, const QString& soundCopy)
{
    running_ = false;
    // The worker posts this call as its last step, so the join waits only for it to exit.
    if (worker_.joinable())
        worker_.join();
    using store::backup::Daily;
    switch (result.outcome) {
    case Daily::Written:
    case Daily::AlreadyMade:
        break;
    case Daily::Damaged:
        // Setting damageFound_ stops every later start() for this object.
        damageFound_ = true;
        store::detail::noteFailure(storePath, store::Failure::Damaged);
        messageBox(storeDamagedText(fromBytes(storePath), soundCopy));
        break;
    case Daily::Failed:
        // A copy failure is reported once per DailyBackup; later failures go unreported.
        if (!failureTold_) {
            failureTold_ = true;
            messageBox(backupFailedText(fromBytes(result.path), result.copy.failure,
                                        QString::fromStdString(result.copy.detail)));
        }
        break;
    }
    // finished is emitted for every outcome, damage and failure included.
    emit finished(result.outcome);
}

}  // namespace shell
