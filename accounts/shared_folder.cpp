// SPDX-License-Identifier: GPL-3.0-or-later
#include "accounts/shared_folder.h"

#include "accounts/internal.h"

#include "store/backup.h"
#include "store/sync_folder.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace accounts::shared {

namespace {

void addLeft(std::vector<std::string>& left, const std::vector<std::string>& more)
{
    for (const std::string& name : more)
        if (std::find(left.begin(), left.end(), name) == left.end())
            left.push_back(name);
}

// The own copy is a second name for the store's file: nothing is copied, every write of this
// computer is in it at once, and when a sync program renames another file over the store, the
// name in backups/ still holds the file this computer wrote. Where the file system has no hard
// links, a copy is taken instead.
}  // namespace

void takeOwnCopy(const std::string& storePath)
{
    const std::string own = store::sync::ownCopyPath(storePath);
    if (fileAt(own) == fileAt(storePath) || !store::sync::makeOwnCopyFolder(storePath))
        return;
    const std::string temp = own + ".new";
    ::unlink(temp.c_str());
    if (::link(storePath.c_str(), temp.c_str()) == 0) {
        if (::rename(temp.c_str(), own.c_str()) != 0)
            ::unlink(temp.c_str());
        return;
    }
    store::backup::copyStore(storePath, own, std::nullopt, store::backup::Replace::Yes);
}

namespace {

// Whether the own copy may hold something the store lacks: it is another file than the store.
bool ownCopyApart(const std::string& storePath)
{
    const FileId own = fileAt(store::sync::ownCopyPath(storePath));
    return own != FileId{} && own != fileAt(storePath);
}

}  // namespace

Folded foldIn(store::Connection& c, const std::string& storePath)
{
    Folded out;
    store::sync::keepLocalFilesLocal(storePath);
    const std::string own = store::sync::ownCopyPath(storePath);
    if (ownCopyApart(storePath)) {
        const MergeReport r = mergeFrom(c, own);
        if (r.outcome != Outcome::Done) {
            out.outcome = r.outcome;
            return out;
        }
        addWrites(out.changes, r);
        addLeft(out.leftAlone, r.protectedLeft);
    }
    for (const std::string& copy : store::sync::conflictCopies(storePath)) {
        const MergeReport r = mergeFrom(c, copy);
        if (r.outcome != Outcome::Done) {
            out.outcome = r.outcome;
            return out;
        }
        if (r.otherUnusable) {
            out.unusable.push_back(copy);
            continue;
        }
        addWrites(out.changes, r);
        addLeft(out.leftAlone, r.protectedLeft);
        const std::string moved = store::sync::moveToBackups(storePath, copy);
        if (!moved.empty())
            out.moved.push_back(moved);
    }
    out.merged = out.changes.wrote;
    takeOwnCopy(storePath);
    return out;
}

Outcome afterWrite(store::Connection& c, const std::string& storePath, FileId& opened, const std::string& password)
{
    const FileId now = fileAt(storePath);
    if (now != opened && now != FileId{}) {
        // `c` still reads the file it wrote into, though another has taken its name.
        store::Connection replaced;
        if (!replaced.open(storePath, password))
            return internal::readFailure(replaced);
        const MergeReport r = mergeFrom(replaced, c);
        if (r.outcome != Outcome::Done)
            return r.outcome;
        if (!c.open(storePath, password))
            return internal::readFailure(c);
        opened = fileAt(storePath);
    }
    takeOwnCopy(storePath);
    return Outcome::Done;
}

Outcome beforeWrite(store::Connection& c, const std::string& storePath, FileId& opened, bool* merged,
                    const std::string& password)
{
    if (merged != nullptr)
        *merged = false;
    const FileId now = fileAt(storePath);
    if (now == opened || now == FileId{})
        return Outcome::Done;
    if (!c.open(storePath, password))
        return internal::readFailure(c);
    opened = now;
    if (!ownCopyApart(storePath))
        return Outcome::Done;
    const MergeReport r = mergeFrom(c, store::sync::ownCopyPath(storePath));
    if (merged != nullptr)
        *merged = r.wrote;
    if (r.outcome == Outcome::Done)
        takeOwnCopy(storePath);
    return r.outcome;
}

}  // namespace accounts::shared
