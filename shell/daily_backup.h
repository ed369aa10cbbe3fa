// SPDX-License-Identifier: GPL-3.0-or-later
// The copy of the day, made after a sign-in without holding anything up.
#pragma once

#include "store/backup.h"

#include <QObject>
#include <QString>

#include <string>
#include <thread>

class QWidget;

namespace shell {

// Told once per start when the copy could not be made.
QString backupFailedText(const QString& copyPath, store::backup::CopyFailure failure, const QString& detail);

// After a successful sign-in, once the window shown has painted its first frame, today's copy of
// the store is made in a thread of its own (store::backup::backUpToday). Damage its check finds
// is told at once with the damaged-store message, and this run then writes nothing more to the
// store and copies nothing more; a copy that fails is told once per start, and the next sign-in
// tries again. A copy under way is waited for when the owner goes.
class DailyBackup : public QObject {
    Q_OBJECT
public:
    // The one of `owner` (the login window, which lives as long as the run), made on first use.
    static DailyBackup& of(QObject* owner);
    explicit DailyBackup(QObject* owner);
    ~DailyBackup() override;

    void afterSignIn(const std::string& storePath, QWidget* shown);
    // Starts the copy now, unless one is under way or this run found the store damaged.
    void start(const std::string& storePath);
    bool running() const { return running_; }

signals:
    // In the windows' thread, after whatever was told has been answered.
    void finished(store::backup::Daily outcome);

private:
    void done(const std::string& storePath, const store::backup::DailyResult& result, const QString& soundCopy);

    std::thread worker_;
    bool running_ = false;
    bool failureTold_ = false;
    bool damageFound_ = false;
};

}  // namespace shell
