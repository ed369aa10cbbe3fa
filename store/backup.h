// SPDX-License-Identifier: GPL-3.0-or-later
// Copies of the store: checked, taken whole while other programs use the file, dated and kept
// beside it, and found again when the store itself is damaged.
#pragma once

#include "store/store.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace store::backup {

// The folder of copies beside the store, and how many sound dated copies are kept there.
inline constexpr const char* kFolderName = "backups";
inline constexpr int kKept = 10;

// What a check of a store file found.
enum class Health {
    Sound,                                    // opens with the key, and SQLite's check says "ok"
    Damaged = carried(Problem::Damaged),      // opens with the key, but the check finds faults or a page cannot be read
    NotAStore = carried(Problem::NotAStore),  // another kind of file, another key, too short
    Busy = carried(Problem::Busy),
    Unreadable = carried(Problem::Unreadable),  // missing, no access, or an I/O error
};

struct Check {
    Health health = Health::Unreadable;
    std::vector<std::string> problems;  // SQLite's words, one a line; empty when sound
};

// quick_check looks at every page and index entry's form; integrity_check also matches every
// index against its table.
enum class Depth { Quick, Full };

// Opens the file read-only as the program opens its store, and runs the check.
Check checkStore(const std::string& path, Depth depth, const std::string& password = kDatabasePassword);

enum class CopyFailure {
    None,
    Exists,  // with Replace::No, a file is already at the target: left as it is
    Other,   // any other failure of the system or the library (an unreadable store among them)
    Damaged = carried(Problem::Damaged),      // the store failed its check (Copy::check says what): nothing copied
    NotAStore = carried(Problem::NotAStore),  // the file to copy is no store this program opens
    Busy = carried(Problem::Busy),            // another program held a write lock past the wait
    Full = carried(Problem::Full),            // no room on the disk (or over the quota)
    NoAccess = carried(Problem::ReadOnly),    // the folder cannot be written: read-only, or not ours
};

}  // namespace store::backup

template <>
inline constexpr unsigned store::kCarries<store::backup::Health> =
    store::problemBits(store::Problem::Damaged, store::Problem::NotAStore, store::Problem::Busy,
                       store::Problem::Unreadable);
template <>
inline constexpr unsigned store::kCarries<store::backup::CopyFailure> =
    store::problemBits(store::Problem::Damaged, store::Problem::NotAStore, store::Problem::Busy,
                       store::Problem::Full, store::Problem::ReadOnly);

namespace store::backup {

// Every value of each, for the tables that word them.
inline constexpr Health kEveryHealth[] = {Health::Sound, Health::Damaged, Health::NotAStore, Health::Busy,
                                          Health::Unreadable};
inline constexpr CopyFailure kEveryCopyFailure[] = {
    CopyFailure::None, CopyFailure::Exists, CopyFailure::Other,    CopyFailure::Damaged,
    CopyFailure::NotAStore, CopyFailure::Busy, CopyFailure::Full, CopyFailure::NoAccess};

struct Copy {
    CopyFailure failure = CopyFailure::None;
    std::string detail;  // the system's or the library's words, when it failed
    Check check;         // the check of the store (when one was asked for)
};

enum class Replace { Yes, No };

// Copies the store to `target`. Under one read lock, so the copy is one committed state even while
// another connection writes: the store's check (when asked for), then SQLite's online
// backup into a new file beside `target`, keyed as the store is (same key, salt and format, so it
// opens wherever the store opens), mode 0600; only a copy written whole is renamed to `target`.
Copy copyStore(const std::string& storePath, const std::string& target, std::optional<Depth> check,
               Replace replace = Replace::No, const std::string& password = kDatabasePassword);

// <the store's folder>/backups
std::string folderOf(const std::string& storePath);
// <the store's name>-YYYY-MM-DD<its extension> for the local calendar day of `when`:
// management-YYYY-MM-DD.mdb for management.mdb (the one-argument form), work-… for work.mdb.
std::string datedName(std::time_t when);
std::string datedName(const std::string& storePath, std::time_t when);
std::string datedPath(const std::string& storePath, std::time_t when);
// True for a dated name as datedName makes them (no folder).
bool isDatedName(const std::string& fileName);
bool isDatedName(const std::string& storePath, const std::string& fileName);

// Makes the folder of copies, mode 0700, when it is missing (an existing one is left as it is).
// False when it cannot; errno then says why.
bool makeFolder(const std::string& storePath);

// The dated copies in the folder, newest first (paths).
std::vector<std::string> datedCopies(const std::string& storePath);

// Removes the dated copies older than the newest `keep` that pass the integrity check; a damaged
// copy among the newest stays (it may still hold what the others lost), but is not counted.
// Leftovers of copies cut short (a day old or more) go too.
void prune(const std::string& storePath, int keep = kKept);

// The newest dated copy that opens and passes the integrity check, or "" when there is none.
std::string newestSoundCopy(const std::string& storePath, const std::string& password = kDatabasePassword);

enum class Daily {
    Written,      // today's copy was made, older ones beyond the kept number removed
    AlreadyMade,  // today's copy was there: nothing done
    Damaged,      // the store failed its quick check: nothing copied
    Failed,       // the copy could not be made (Copy::failure says why); nothing left behind
};

inline constexpr Daily kEveryDaily[] = {Daily::Written, Daily::AlreadyMade, Daily::Damaged, Daily::Failed};

struct DailyResult {
    Daily outcome = Daily::Failed;
    Copy copy;
    std::string path;  // today's copy
};

// The copy of the day: made unless today's is there, only of a store that passes quick_check.
DailyResult backUpToday(const std::string& storePath, std::time_t now = std::time(nullptr));

// The store's lock: every program that works on the store (the windows, vorbel-cli) holds the
// store's folder with a shared lock for as long as it runs (flock, apart from SQLite's own locks
// on the file); a restore takes it alone. A program holds it until it ends. False when the system
// gives no such lock (or a restore holds it just now): the program goes on without it.
bool holdStore(const std::string& storePath);
// True while a restore holds the store's lock alone.
bool restoreRunning(const std::string& storePath);

enum class Restored {
    Done,
    NotAStore,  // the file is no store this program opens (or has no user directory)
    Damaged,    // the file fails the integrity check
    SameFile,   // the file is the store itself
    InUse,      // the windows or another vorbel-cli hold the store's lock, or a transaction is open
    Failed,     // the system refused (detail says why); the store is as it was
};

inline constexpr Restored kEveryRestored[] = {Restored::Done,     Restored::NotAStore, Restored::Damaged,
                                              Restored::SameFile, Restored::InUse,     Restored::Failed};

struct RestoreResult {
    Restored outcome = Restored::Failed;
    std::string kept;    // where the replaced store now is ("" when there was none)
    std::string detail;  // the system's or the library's words
    Check check;         // of the file
};

// Puts a copy of `file` in the store's place, by rename: the store is never written in place. The
// store it replaces is kept in the backups folder as management-replaced-YYYY-MM-DD-HHMMSS.mdb
// (its bytes as they are, damaged or not; named after the store's own file). Refused, with the
// store untouched, for a file that is not a sound store (its user directory without the store's
// columns included) and while another program uses the store. A store reached through a
// symbolic link is replaced at the link's target. What a restore cut short left (its copy, a kept
// name on the live store) is removed by the next restore, or when a program takes the store's lock.
RestoreResult restoreFrom(const std::string& storePath, const std::string& file, std::time_t now = std::time(nullptr));

}  // namespace store::backup
