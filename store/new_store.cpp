// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/new_store.h"

#include "store/keys.h"
#include "store/store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

NewStore writeEmptyStore(const std::string& path, std::string* error)
{
    // Sets the reason when asked for one and gives Failed, so each failure path ends in a single
    // return.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return NewStore::Failed;
    };
    // Claimed with O_EXCL: a file that appears meanwhile is neither written nor removed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // The existing file is reported as Exists and left alone; only a file made by this call is
        // ever removed.
        if (errno == EEXIST) {
            if (error) *error = "exists; not overwritten";
            return NewStore::Exists;
        }
        return fail(std::strerror(errno));
    }
    // The umask may have taken bits away, never added any; the store is the user's alone.
    const bool owned = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    // The file is removed, since its mode could not be limited to the user.
    if (!owned) {
        ::unlink(path.c_str());
        return fail("cannot set the file's mode");
    }
    sqlite3* db = nullptr;
    std::string why;
    // The empty file made above is opened without SQLITE_OPEN_CREATE; SQLite treats an empty file
    // as a new database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "cannot open";
    } else {
        char* err = nullptr;
        // Keying comes before the table is created, so the first page is written encrypted in the
        // store format.
        if (!keys::keyConnection(db, kDatabasePassword))
            why = "the library cannot key the store";
        else if (sqlite3_exec(db, "CREATE TABLE management (username TEXT, password1 TEXT, password2 TEXT);", nullptr,
                              nullptr, &err) != SQLITE_OK)
            why = err ? err : "failed";
        sqlite3_free(err);
    }
    // Closing is attempted on every path, and its failure counts only when nothing failed before
    // it.
    if (sqlite3_close(db) != SQLITE_OK && why.empty())
        why = "cannot close";
    // Any failure unlinks the file made above, so no partial store is left.
    if (!why.empty()) {
        ::unlink(path.c_str());
        return fail(why);
    }
    return NewStore::Written;
}

}  // namespace store
