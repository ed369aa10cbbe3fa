// SPDX-License-Identifier: GPL-3.0-or-later
// The store's folder kept by a sync engine on several computers: what must stay on each computer,
// and the copies an engine leaves beside the store when both sides changed it. No Qt.
#pragma once

#include "store/store.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace store::sync {

// Which file a path names: device and inode. Zero when there is none.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};
FileId fileAt(const std::string& path);

// What stays on each computer, as lines of Syncthing's ignore file (the folder's root is "/"):
// the backups folder (which also holds this computer's own copy of what it wrote), and the
// journals beside the store.
std::vector<std::string> localOnly();

// When the store's folder is a Syncthing folder (it holds `.stfolder`), makes sure its `.stignore`
// holds every line of localOnly(): lines missing are added at the end, the user's own lines stay.
// False only when the file was needed and could not be written.
bool keepLocalFilesLocal(const std::string& storePath);

// True for the names sync engines give the copy they keep when both sides changed the store:
// Syncthing's management.sync-conflict-<date>-<time>-<device>.mdb, Nextcloud's and ownCloud's
// "management (conflicted copy <date> <time>).mdb" and management_conflict-<date>-<time>.mdb,
// Dropbox's "management (<computer>'s conflicted copy <date>).mdb".
// `storeName` is the store's own file name.
bool isConflictCopyName(const std::string& fileName, const std::string& storeName = kStoreFileName);
// Such copies beside the store (paths), oldest name first.
std::vector<std::string> conflictCopies(const std::string& storePath);

// Moves a file into the backups folder (made when missing), under its own name, or with a number
// added when that name is taken. Answers the new path, or "" when it could not be moved.
std::string moveToBackups(const std::string& storePath, const std::string& file);

// Where this computer keeps the store as it last wrote it: in the backups folder, which never
// travels, under the store's own name in a folder of its own: backups/this-computer/.
std::string ownCopyPath(const std::string& storePath);
// Makes that folder (0700) and the backups folder when missing. False when it cannot.
bool makeOwnCopyFolder(const std::string& storePath);

}  // namespace store::sync
