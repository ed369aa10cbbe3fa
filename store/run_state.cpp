#include "store/run_state.h"

#include <mutex>
#include <set>

namespace store {

namespace {

struct DamagedFiles {
    std::mutex lock;
    std::set<std::string> paths;
};

DamagedFiles& damagedFiles()
{
    static DamagedFiles files;
    return files;
}

}  // namespace

bool damageKnown(const std::string& filePath)
{
    DamagedFiles& d = damagedFiles();
    const std::lock_guard<std::mutex> hold(d.lock);
    return d.paths.count(filePath) != 0;
}

namespace detail {

void noteFailure(const std::string& filePath, Failure failure)
{
    if (failure != Failure::Damaged || filePath.empty())
        return;
    DamagedFiles& d = damagedFiles();
    const std::lock_guard<std::mutex> hold(d.lock);
    d.paths.insert(filePath);
}

}  // namespace detail

}  // namespace store
