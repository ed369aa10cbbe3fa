// What the user is told when the store itself could not be used, and the wait of one action.
#pragma once

#include "store/store.h"

#include <QString>

namespace shell {

QString storeBusyText();
QString storeDamagedText(const QString& storePath);
QString storeUnreadableText(const QString& storePath);
QString storeFullText(const QString& storePath);

// True for failures of the store rather than of one statement: busy, damaged, unreadable, full.
bool isStoreProblem(store::Failure failure);
// The text for such a failure; empty for None and Refused.
QString storeProblemText(store::Failure failure, const QString& storePath);

// One user action on the store. All its waits for another program's lock share one bound
// (store::kLockWait), and the busy cursor shows while it waits. Meanwhile the windows keep
// painting and answering assistive technologies, while the user's input, timers and close
// requests are held back: no second action can start.
class StoreAction {
public:
    StoreAction();

private:
    store::LockWait wait_;
};

}  // namespace shell
