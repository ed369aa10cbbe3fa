// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/run_state.h"

#include <chrono>
#include <mutex>
#include <set>
#include <utility>

namespace store {

namespace {

// One set of damaged paths for the whole process, kept behind a mutex because any connection's
// thread may note or ask. Paths are only ever added, never removed.
struct DamagedFiles {
    std::mutex lock;
    std::set<std::string> paths;
};

DamagedFiles& damagedFiles()
{
    static DamagedFiles files;
    return files;
}

WaitTick& waitTick()
{
    static WaitTick tick;
    return tick;
}

}  // namespace

bool damageKnown(const std::string& filePath)
{
    DamagedFiles& d = damagedFiles();
    const std::lock_guard<std::mutex> hold(d.lock);
    return d.paths.count(filePath) != 0;
}

// Returns the tick it replaced, so a caller can put it back later.
WaitTick setWaitTick(WaitTick tick)
{
    std::swap(waitTick(), tick);
    return tick;
}

namespace detail {

// Only a Damaged failure with a known path is recorded; a repeated path leaves the set unchanged.
void noteFailure(const std::string& filePath, Failure failure)
{
    if (failure != Failure::Damaged || filePath.empty())
        return;
    DamagedFiles& d = damagedFiles();
    const std::lock_guard<std::mutex> hold(d.lock);
    d.paths.insert(filePath);
}

// `last` is per thread, so waits on different threads time themselves apart. The first try of a
// wait only starts the clock; later tries tick at most once per kWaitTickEvery.
void tickWhileWaiting(bool firstTry)
{
    thread_local std::chrono::steady_clock::time_point last;
    const auto now = std::chrono::steady_clock::now();
    if (firstTry) {
        last = now;
        return;
    }
    if (now - last < kWaitTickEvery)
        return;
    last = now;
    // A copy: the tick may replace itself.
    if (const WaitTick tick = waitTick())
        tick();
}

}  // namespace detail

}  // namespace store
