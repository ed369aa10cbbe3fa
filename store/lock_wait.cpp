// SPDX-License-Identifier: GPL-3.0-or-later
// The lock-wait policy: how long a user action waits for another program's lock on the store.
#include "store/internal.h"
#include "store/run_state.h"

#include <chrono>
#include <thread>
#include <utility>

namespace store {

namespace {

// The wait of this thread: one deadline for a whole user action while a LockWait lives.
struct WaitState {
    int depth = 0;  // LockWaits alive
    std::chrono::steady_clock::time_point deadline;
    std::chrono::steady_clock::time_point attemptStart;
    bool waiting = false;
};

WaitState& waitState()
{
    thread_local WaitState state;
    return state;
}

WaitNotifier& waitNotifier()
{
    static WaitNotifier notifier;
    return notifier;
}

}  // namespace

namespace detail {

// SQLite's own busy timeout backs off to 100 ms between tries, and a copy that writes without
// pause then keeps the lock nearly all the time: the waiting one would starve. Trying again
// every millisecond catches the short gaps between the other's transactions.
int waitForLock(void*, int tries)
{
    WaitState& s = waitState();
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0)
        s.attemptStart = now;
    const auto deadline = s.depth > 0 ? s.deadline : s.attemptStart + kLockWait;
    if (now >= deadline)
        return 0;
    if (!s.waiting) {
        s.waiting = true;
        if (auto& notify = waitNotifier())
            notify(true);
    }
    detail::tickWhileWaiting(tries == 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

WaitEnds::~WaitEnds()
{
    WaitState& s = waitState();
    if (!s.waiting)
        return;
    s.waiting = false;
    if (auto& notify = waitNotifier())
        notify(false);
}

}  // namespace detail

LockWait::LockWait(std::chrono::milliseconds budget)
{
    WaitState& s = waitState();
    if (s.depth == 0)
        s.deadline = std::chrono::steady_clock::now() + budget;
    ++s.depth;
}

LockWait::~LockWait()
{
    --waitState().depth;
}

WaitNotifier setWaitNotifier(WaitNotifier notifier)
{
    std::swap(waitNotifier(), notifier);
    return notifier;
}

}  // namespace store
