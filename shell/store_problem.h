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

// True for failures of the store rather than of one statement: busy, damaged, unreadable.
bool isStoreProblem(store::Failure failure);
// The text for such a failure; empty for None and Refused.
QString storeProblemText(store::Failure failure, const QString& storePath);

// One user action on the store. All its waits for another program's lock share one bound
// (store::kLockWait), and the busy cursor shows while it waits: nothing else can run meanwhile.
class StoreAction {
public:
    StoreAction();

private:
    store::LockWait wait_;
};

}  // namespace shell
