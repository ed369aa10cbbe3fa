// SPDX-License-Identifier: GPL-3.0-or-later
// One store kept on several computers by a sync engine that replaces the file as a whole: what
// each program does on opening the store and around its writes, so that nothing this computer
// wrote is lost when the file is replaced, and copies an engine leaves beside it are folded in.
// No Qt.
//
// This computer's own copy (store::sync::ownCopyPath, in the backups folder that never travels)
// holds the store as this computer last left it: a hard link to the store's file where the file
// system has them, so keeping it costs nothing and a file renamed over the store leaves it be. Merging it into the store writes nothing when
// the store still holds all of it; when the file was replaced by another computer's version that
// lacks some of it, the merge brings it back (deletions and later changes from the other side
// win as in every merge, accounts/merge.h).
#pragma once

#include "accounts/merge.h"
#include "store/sync_folder.h"

#include <string>
#include <vector>

namespace accounts::shared {

using store::sync::FileId;
using store::sync::fileAt;

struct Folded {
    Outcome outcome = Outcome::Done;  // of the store; a copy that cannot be used is only listed
    bool merged = false;              // something from another copy was written into the store
    MergeReport changes;              // summed over every copy merged
    std::vector<std::string> moved;   // conflict copies folded in, where they are now (backups/)
    std::vector<std::string> unusable;  // conflict copies that are no store this program opens
    std::vector<std::string> leftAlone;  // protected books that differ: left to their users
};

// Makes the store's file as it is now this computer's own copy. After a restore too, which puts
// another file in the store's place on purpose: the store it replaced must not be merged back.
void takeOwnCopy(const std::string& storePath);

// On opening the store: the ignore entries for a Syncthing folder, this computer's own copy
// merged in when it is no longer the store's file, then every conflict copy beside the store merged in and moved into backups/
// (a copy that cannot be merged stays where it is).
Folded foldIn(store::Connection& c, const std::string& storePath);

// After this computer changed the store through `c`: when the file at the store's path is no
// longer the one `c` has open (the engine replaced it meanwhile, perhaps during the write), what
// `c` holds is merged into the file now at the path and `c` is opened on it. Then this computer's
// own copy is taken afresh. `opened` is the file `c` was opened on, and is brought up to date.
Outcome afterWrite(store::Connection& c, const std::string& storePath, FileId& opened,
                   const std::string& password = store::kDatabasePassword);

// Before a write on a connection opened a while ago (after a prompt, say): when the file at the
// path was replaced, `c` is opened on the new file and this computer's own copy is merged in.
// `merged` tells whether that wrote anything.
Outcome beforeWrite(store::Connection& c, const std::string& storePath, FileId& opened, bool* merged = nullptr,
                    const std::string& password = store::kDatabasePassword);

}  // namespace accounts::shared
