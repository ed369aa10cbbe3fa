// SPDX-License-Identifier: GPL-3.0-or-later
// What the user is told when the store itself could not be used, and the wait of one action.
#pragma once

#include "store/store.h"

#include <QString>

namespace shell {

QString storeBusyText();
// Names the newest copy in the store's backups folder that passes the integrity check, on a
// line of its own, when there is one (the check reads each copy: call it when telling).
QString storeDamagedText(const QString& storePath);
QString storeDamagedText(const QString& storePath, const QString& soundCopy);
QString storeUnreadableText(const QString& storePath);
QString storeFullText(const QString& storePath);

// True for failures of the store rather than of one statement: busy, damaged, unreadable, full.
using store::isStoreProblem;
// The text for such a failure; empty for None and Refused.
QString storeProblemText(store::Failure failure, const QString& storePath);

// Told once, when the program starts and its store cannot be opened; the program goes on.
QString storeUnavailableText(const QString& storePath);
void reportStoreUnavailable(const QString& storePath);
// Told once, when the program starts and its store opens but cannot be written.
QString storeReadOnlyText(const QString& storePath);
void reportStoreReadOnly(const QString& storePath);

// Paints and answers assistive technologies while a store action waits for another program's
// lock; the user's input, timers and close requests stay held back, so no second action can start.
// The start-up hands it to the store as its wait tick.
void keepAnswering();

// One user action on the store. All its waits for another program's lock share one bound
// (store::kLockWait), and the busy cursor the start-up asked for shows while it waits.
class StoreAction {
private:
    store::LockWait wait_;
};

}  // namespace shell
