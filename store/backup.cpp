// SPDX-License-Identifier: GPL-3.0-or-later
// Copies go through SQLite's online backup, never through the file's bytes: a byte copy would need
// a second descriptor on the store, and closing any descriptor of a file drops every POSIX lock
// this process holds on it, the window's own write lock included. The backup reads pages under
// SQLite's own lock and writes them through a second pager keyed alike, which both SQLCipher 3.4.1
// and 4.5.5 allow (the copy's page size and reserve must equal the store's: the same key and
// format on both sides give that).
#include "store/backup.h"

#include "store/keys.h"
#include "store/statements.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store::backup {

namespace {

// A copy runs off the windows' thread: it may wait for another program's write longer than a
// user action does.
constexpr int kBusyWaitMs = 10000;
constexpr int kMaxProblems = 20;
constexpr const char* kPrefix = "management-";
constexpr const char* kSuffix = ".mdb";
// Leftovers of a copy cut short: ".<name>.XXXXXX" and its journal.
constexpr std::time_t kLeftoverAge = 24 * 60 * 60;

std::string folderPart(const std::string& path)
{
    const auto sep = path.find_last_of('/');
    if (sep == std::string::npos)
        return ".";
    return sep == 0 ? "/" : path.substr(0, sep);
}

std::string namePart(const std::string& path)
{
    const auto sep = path.find_last_of('/');
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// "management-" for management.mdb: the copies of each store in a folder carry its own name, so
// two stores side by side never write the same copy.
std::string prefixOf(const std::string& storePath)
{
    const std::string name = namePart(storePath);
    const auto dot = name.find_last_of('.');
    return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + "-";
}

std::string suffixOf(const std::string& storePath)
{
    const std::string name = namePart(storePath);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? kSuffix : name.substr(dot);
}

std::string datedNameWith(const std::string& prefix, const std::string& suffix, std::time_t when)
{
    std::tm day {};
    localtime_r(&when, &day);
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return prefix + date + suffix;
}

bool isDatedNameWith(const std::string& prefix, const std::string& suffix, const std::string& fileName)
{
    // <prefix>YYYY-MM-DD<suffix>
    if (fileName.size() != prefix.size() + 10 + suffix.size() || fileName.compare(0, prefix.size(), prefix) != 0
        || fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string date = fileName.substr(prefix.size(), 10);
    for (std::size_t i = 0; i < date.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? date[i] != '-' : (date[i] < '0' || date[i] > '9'))
            return false;
    }
    return true;
}

// The path as the file system resolves it: a store reached through a symbolic link is restored,
// locked and backed up where it really is. The path as given when it cannot be resolved.
std::string resolvedPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string out = real;
    std::free(real);
    return out;
}

// A copy under way holds its new file with an exclusive flock; one whose program died holds
// none. Such leftovers of copies to `target` (".<name>.XXXXXX" and its journal) are removed.
void removeDeadCopies(const std::string& target)
{
    const std::string folder = folderPart(target);
    const std::string start = "." + namePart(target) + ".";
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr)
        return;
    std::vector<std::string> dead;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != start.size() + 6 || name.compare(0, start.size(), start) != 0)
            continue;
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            dead.push_back(path);
        ::close(fd);
    }
    ::closedir(d);
    for (const std::string& path : dead) {
        ::unlink(path.c_str());
        ::unlink((path + "-journal").c_str());
    }
}

Health healthOf(int code)
{
    switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return Health::Sound;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Health::Busy;
    case SQLITE_CORRUPT:
        return Health::Damaged;
    case SQLITE_NOTADB:
        return Health::NotAStore;
    default:
        return Health::Unreadable;
    }
}

// A store opened for reading and keyed, its first read done. Closed when it goes.
struct Source {
    sqlite3* db = nullptr;
    Check failed;  // health Sound when open
    ~Source() { sqlite3_close_v2(db); }
};

void openSource(Source& s, const std::string& path, const std::string& password)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        s.failed = {Health::Unreadable, {std::strerror(errno)}};
        return;
    }
    const std::string key = keys::rawKeyFor(path, password);
    if (key.empty()) {
        s.failed = {S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0 ? Health::NotAStore : Health::Unreadable,
                    {"cannot read the file's first bytes"}};
        return;
    }
    // Read-write as every connection of the program: a journal left by a program that died
    // mid-change is rolled back before the read, never copied as it stands. A file that cannot
    // be written opens for reading alone.
    const int rc = sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        s.failed = {Health::Unreadable, {s.db ? sqlite3_errmsg(s.db) : "cannot open"}};
        return;
    }
    sqlite3_busy_timeout(s.db, kBusyWaitMs);
    if (!keys::keyConnection(s.db, key)) {
        s.failed = {Health::Unreadable, {"the library cannot key the store"}};
        return;
    }
    // One read transaction from here to the end: what is checked is what is copied.
    if (sqlite3_exec(s.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(s.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(s.db);
        Health h = healthOf(code);
        if (h == Health::Sound)
            h = Health::Unreadable;
        s.failed = {h, {sqlite3_errmsg(s.db)}};
        return;
    }
    s.failed = {Health::Sound, {}};
}

Check runCheck(sqlite3* db, Depth depth)
{
    Check c;
    const std::string pragma = std::string(depth == Depth::Quick ? "PRAGMA quick_check(" : "PRAGMA integrity_check(")
                               + std::to_string(kMaxProblems) + ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, pragma.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        const Health h = healthOf(sqlite3_extended_errcode(db));
        c.health = h == Health::Sound ? Health::Unreadable : h;
        c.problems.emplace_back(sqlite3_errmsg(db));
        return c;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const std::string line = text ? text : "";
        if (line != "ok")
            c.problems.push_back(line);
    }
    if (rc != SQLITE_DONE) {
        // A page that cannot be decrypted, in a file whose first page opened, is damage, whatever
        // the library calls it ("not a database" on 3, a plain error on 4).
        const Health h = healthOf(sqlite3_extended_errcode(db));
        c.health = h == Health::Busy || (h == Health::Unreadable && c.problems.empty()
                                         && (sqlite3_extended_errcode(db) & 0xff) != SQLITE_ERROR)
                       ? h
                       : Health::Damaged;
        c.problems.emplace_back(sqlite3_errmsg(db));
    } else {
        c.health = c.problems.empty() ? Health::Sound : Health::Damaged;
    }
    sqlite3_finalize(st);
    return c;
}

CopyFailure failureOfErrno(int e)
{
    switch (e) {
    case ENOSPC:
    case EDQUOT:
        return CopyFailure::Full;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOTDIR:  // a file where the folder should be
        return CopyFailure::NoAccess;
    default:
        return CopyFailure::Other;
    }
}

CopyFailure failureOfCode(int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
        return CopyFailure::Full;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return CopyFailure::NoAccess;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return CopyFailure::Busy;
    default:
        return CopyFailure::Other;
    }
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void removeLeftovers(const std::string& temp)
{
    ::unlink(temp.c_str());
    ::unlink((temp + "-journal").c_str());
}

// Puts the finished copy in place: over an existing file, or only where none is.
bool putInPlace(const std::string& temp, const std::string& target, Replace replace, int& error)
{
    if (replace == Replace::Yes) {
        if (::rename(temp.c_str(), target.c_str()) == 0)
            return true;
        error = errno;
        return false;
    }
    // A link fails where a file already is, and so never replaces one that appeared meanwhile.
    if (::link(temp.c_str(), target.c_str()) == 0) {
        ::unlink(temp.c_str());
        return true;
    }
    error = errno;
    if (error == EEXIST)
        return false;
    // File systems without links (FAT on a stick): a rename where nothing is yet.
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        error = EEXIST;
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) == 0)
        return true;
    error = errno;
    return false;
}

}  // namespace

Check checkStore(const std::string& path, Depth depth, const std::string& password)
{
    Source s;
    openSource(s, path, password);
    if (s.failed.health != Health::Sound)
        return s.failed;
    return runCheck(s.db, depth);
}

Copy copyStore(const std::string& storePath, const std::string& target, std::optional<Depth> check, Replace replace,
               const std::string& password)
{
    Copy out;
    auto fail = [&](CopyFailure f, std::string detail) {
        out.failure = f;
        out.detail = std::move(detail);
        return out;
    };
    Source src;
    openSource(src, storePath, password);
    if (const std::optional<Problem> p = problemOf(src.failed.health)) {
        if (*p == Problem::Damaged || *p == Problem::NotAStore)
            out.check = src.failed;
        // A store that cannot be read is no problem of the copy's own.
        return fail(carrying<CopyFailure>(*p).value_or(CopyFailure::Other), src.failed.problems.front());
    }
    if (check) {
        out.check = runCheck(src.db, *check);
        switch (out.check.health) {
        case Health::Sound:
            break;
        case Health::Busy:
            return fail(CopyFailure::Busy, out.check.problems.front());
        case Health::Unreadable:
            return fail(CopyFailure::Other, out.check.problems.front());
        default:
            return fail(CopyFailure::Damaged, out.check.problems.front());
        }
    }

    removeDeadCopies(target);
    // The new file is ours alone from the start (mkstemp makes it 0600, whatever the umask), and
    // held with a flock until it is in place, which tells a live copy from one cut short.
    std::string temp = folderPart(target) + "/." + namePart(target) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        return fail(failureOfErrno(e), std::strerror(e));
    }
    ::fchmod(fd, 0600);
    ::flock(fd, LOCK_EX | LOCK_NB);
    struct Held {
        int fd;
        ~Held() { ::close(fd); }
    } tempHeld{fd};

    // Keyed with the store's own raw key: its salt too, so no key derivation runs for it, and
    // the copy opens with the password wherever the store does.
    const std::string key = keys::rawKeyFor(storePath, password);
    sqlite3* dest = nullptr;
    std::string why;
    CopyFailure failure = CopyFailure::None;
    if (sqlite3_open_v2(temp.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        failure = failureOfCode(dest ? sqlite3_extended_errcode(dest) : SQLITE_CANTOPEN);
        why = dest ? sqlite3_errmsg(dest) : "cannot open the copy";
    } else if (!keys::keyConnection(dest, key)) {
        failure = CopyFailure::Other;
        why = "the library cannot key the copy";
    } else {
        sqlite3_busy_timeout(dest, kBusyWaitMs);
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", src.db, "main");
        if (!b) {
            failure = failureOfCode(sqlite3_extended_errcode(dest));
            why = sqlite3_errmsg(dest);
        } else {
            const int step = sqlite3_backup_step(b, -1);
            const int finish = sqlite3_backup_finish(b);
            if (step != SQLITE_DONE || finish != SQLITE_OK) {
                const int code = finish != SQLITE_OK ? sqlite3_extended_errcode(dest) : step;
                failure = failureOfCode(code);
                why = finish != SQLITE_OK ? sqlite3_errmsg(dest) : sqlite3_errstr(step);
                if (failure == CopyFailure::Other && healthOf(step) == Health::Damaged) {
                    failure = CopyFailure::Damaged;
                    out.check = {Health::Damaged, {why}};
                }
            }
        }
    }
    if (sqlite3_close(dest) != SQLITE_OK && failure == CopyFailure::None) {
        failure = CopyFailure::Other;
        why = "cannot close the copy";
    }
    // The read lock goes as soon as the pages are out.
    sqlite3_exec(src.db, "COMMIT", nullptr, nullptr, nullptr);
    if (failure != CopyFailure::None) {
        removeLeftovers(temp);
        return fail(failure, why);
    }
    int error = 0;
    if (!putInPlace(temp, target, replace, error)) {
        removeLeftovers(temp);
        return fail(error == EEXIST ? CopyFailure::Exists : failureOfErrno(error), std::strerror(error));
    }
    syncFolder(folderPart(target));
    return out;
}

std::string folderOf(const std::string& storePath)
{
    return folderPart(storePath) + "/" + kFolderName;
}

std::string datedName(std::time_t when)
{
    return datedNameWith(kPrefix, kSuffix, when);
}

std::string datedName(const std::string& storePath, std::time_t when)
{
    return datedNameWith(prefixOf(storePath), suffixOf(storePath), when);
}

std::string datedPath(const std::string& storePath, std::time_t when)
{
    return folderOf(storePath) + "/" + datedName(storePath, when);
}

bool isDatedName(const std::string& fileName)
{
    return isDatedNameWith(kPrefix, kSuffix, fileName);
}

bool isDatedName(const std::string& storePath, const std::string& fileName)
{
    return isDatedNameWith(prefixOf(storePath), suffixOf(storePath), fileName);
}

bool makeFolder(const std::string& storePath)
{
    const std::string folder = folderOf(storePath);
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken bits away, never added any.
        ::chmod(folder.c_str(), 0700);
        return true;
    }
    if (errno != EEXIST)
        return false;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::vector<std::string> datedCopies(const std::string& storePath)
{
    std::vector<std::string> names;
    const std::string folder = folderOf(storePath);
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (isDatedName(storePath, e->d_name))
                names.emplace_back(e->d_name);
        ::closedir(d);
    }
    // The date in the name orders them; the file's time would follow a copy made by hand.
    std::sort(names.rbegin(), names.rend());
    for (std::string& n : names)
        n = folder + "/" + n;
    return names;
}

void prune(const std::string& storePath, int keep)
{
    int sound = 0;
    for (const std::string& path : datedCopies(storePath)) {
        if (sound >= keep) {
            ::unlink(path.c_str());
            continue;
        }
        if (checkStore(path, Depth::Full).health == Health::Sound)
            ++sound;
    }
    const std::string folder = folderOf(storePath);
    const std::time_t now = std::time(nullptr);
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            // ".management-YYYY-MM-DD.mdb.XXXXXX" (and "-journal"): a copy under way, or one that
            // a program ended in the middle of long ago.
            const std::string prefix = prefixOf(storePath);
            if (name.size() < 2 || name[0] != '.' || name.compare(1, prefix.size(), prefix) != 0)
                continue;
            struct stat st {};
            const std::string path = folder + "/" + name;
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > kLeftoverAge)
                ::unlink(path.c_str());
        }
        ::closedir(d);
    }
}

std::string newestSoundCopy(const std::string& storePath, const std::string& password)
{
    for (const std::string& path : datedCopies(storePath))
        if (checkStore(path, Depth::Full, password).health == Health::Sound)
            return path;
    return {};
}

DailyResult backUpToday(const std::string& storePath, std::time_t now)
{
    DailyResult r;
    r.path = datedPath(storePath, now);
    struct stat st {};
    if (::lstat(r.path.c_str(), &st) == 0) {
        r.outcome = Daily::AlreadyMade;
        return r;
    }
    if (!makeFolder(storePath)) {
        const int e = errno;
        r.copy.failure = failureOfErrno(e);
        r.copy.detail = std::strerror(e);
        r.outcome = Daily::Failed;
        return r;
    }
    r.copy = copyStore(storePath, r.path, Depth::Quick, Replace::No);
    switch (r.copy.failure) {
    case CopyFailure::None:
        r.outcome = Daily::Written;
        prune(storePath);
        break;
    case CopyFailure::Damaged:
        r.outcome = Daily::Damaged;
        break;
    default:
        // Another copy of the program made today's meanwhile: that one serves.
        r.outcome = r.copy.failure == CopyFailure::Exists ? Daily::AlreadyMade : Daily::Failed;
        break;
    }
    return r;
}

namespace {

int openFolder(const std::string& storePath)
{
    return ::open(folderPart(storePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The replaced store's name: dated to the second, and no dated name, so no count or search of
// the day's copies ever takes it.
std::string replacedPath(const std::string& storePath, std::time_t when)
{
    std::tm t {};
    localtime_r(&when, &t);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "replaced-%04d-%02d-%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return folderOf(storePath) + "/" + prefixOf(storePath) + stamp + suffixOf(storePath);
}

// A restore cut short between keeping the replaced store (a link to it) and putting the new one
// in place leaves the "kept" name on the live store: later changes would reach it too. Only
// while no restore runs (the store's lock is held shared or alone).
void unlinkKeptLinks(const std::string& storePath)
{
    struct stat store {};
    if (::stat(storePath.c_str(), &store) != 0 || store.st_nlink < 2)
        return;
    const std::string folder = folderOf(storePath);
    const std::string start = prefixOf(storePath) + "replaced-";
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr)
        return;
    std::vector<std::string> links;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        struct stat st {};
        const std::string path = folder + "/" + name;
        if (name.compare(0, start.size(), start) == 0 && ::lstat(path.c_str(), &st) == 0 && st.st_dev == store.st_dev
            && st.st_ino == store.st_ino)
            links.push_back(path);
    }
    ::closedir(d);
    for (const std::string& path : links)
        ::unlink(path.c_str());
}

}  // namespace

namespace {

// For file systems without links (FAT on a stick). Only while the store's lock is held alone:
// closing a second descriptor of the store lets go of this process's SQLite locks on it.
bool copyBytes(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    char buf[65536];
    ssize_t n = 0;
    while (ok && (n = ::read(in, buf, sizeof buf)) > 0)
        ok = ::write(out, buf, static_cast<std::size_t>(n)) == n;
    ok = ok && n == 0 && ::fsync(out) == 0;
    const int e = errno;
    ::close(in);
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    if (!ok && out >= 0)
        ::unlink(to.c_str());
    errno = e;
    return ok;
}

}  // namespace

bool holdStore(const std::string& givenPath)
{
    const std::string storePath = resolvedPath(givenPath);
    static std::mutex lock;
    static std::vector<std::string> held;
    const std::lock_guard<std::mutex> hold(lock);
    if (std::find(held.begin(), held.end(), storePath) != held.end())
        return true;
    const int fd = openFolder(storePath);
    if (fd < 0)
        return false;
    // Kept open until the process ends: the lock goes with it.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    held.push_back(storePath);
    // No restore runs while the lock is held: what one cut short may go.
    unlinkKeptLinks(storePath);
    const std::string staged = folderPart(storePath) + "/." + namePart(storePath) + ".restoring";
    removeDeadCopies(staged);
    removeLeftovers(staged);
    removeDeadCopies(storePath);
    return true;
}

bool restoreRunning(const std::string& givenPath)
{
    const int fd = openFolder(resolvedPath(givenPath));
    if (fd < 0)
        return false;
    const bool running = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return running;
}

namespace {

// The columns the program reads from the user directory: a file whose table lacks them is some
// other program's, however it was keyed.
bool hasStoreColumns(Connection& c)
{
    if (!tableExistsExactly(c, "management"))
        return false;
    std::vector<std::string> columns;
    for (Result r = c.query("PRAGMA table_info(management)"); !r.atEnd(); r.moveNext())
        columns.push_back(readAsText(r.read("name")));
    for (const char* needed : {"username", "password1"})
        if (std::find(columns.begin(), columns.end(), needed) == columns.end())
            return false;
    return true;
}

}  // namespace

RestoreResult restoreFrom(const std::string& givenPath, const std::string& file, std::time_t now)
{
    // A store reached through a link is replaced where it lies; the link stays as it is.
    const std::string storePath = resolvedPath(givenPath);
    RestoreResult r;
    auto fail = [&](Restored why, std::string detail) {
        r.outcome = why;
        r.detail = std::move(detail);
        return r;
    };
    struct stat fileStat {}, storeStat {};
    const bool storeThere = ::stat(storePath.c_str(), &storeStat) == 0;
    if (::stat(file.c_str(), &fileStat) != 0)
        return fail(Restored::NotAStore, std::strerror(errno));
    if (storeThere && fileStat.st_dev == storeStat.st_dev && fileStat.st_ino == storeStat.st_ino)
        return fail(Restored::SameFile, {});
    r.check = checkStore(file, Depth::Full);
    switch (r.check.health) {
    case Health::Sound:
        break;
    case Health::Damaged:
        return fail(Restored::Damaged, r.check.problems.front());
    case Health::Busy:
        return fail(Restored::InUse, r.check.problems.front());
    default:
        return fail(Restored::NotAStore, r.check.problems.front());
    }
    {
        Connection c;
        if (!c.open(file, kDatabasePassword) || !hasStoreColumns(c))
            return fail(Restored::NotAStore, "no user directory");
    }

    // No program works on the store meanwhile: none holds its lock, and none is in a transaction.
    const int folder = openFolder(storePath);
    if (folder < 0)
        return fail(Restored::Failed, std::strerror(errno));
    struct Folder {
        int fd;
        ~Folder() { ::close(fd); }
    } folderHeld{folder};
    if (::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return fail(Restored::InUse, {});
        // No such lock here (a network folder): SQLite's own lock below is all there is.
    }
    // Leftovers of a restore cut short: its copy, and a kept name still on the live store.
    unlinkKeptLinks(storePath);
    const std::string staged = folderPart(storePath) + "/." + namePart(storePath) + ".restoring";
    removeLeftovers(staged);
    // The new store is written whole before anything of the old one moves: the step between
    // keeping the old one and putting the new one in place is two renames, not a copy.
    const Copy placed = copyStore(file, staged, std::nullopt, Replace::Yes);
    if (placed.failure != CopyFailure::None)
        return fail(placed.failure == CopyFailure::Busy ? Restored::InUse : Restored::Failed, placed.detail);
    struct Staged {
        const std::string& path;
        ~Staged() { removeLeftovers(path); }
    } stagedHeld{staged};
    Source current;
    if (storeThere) {
        openSource(current, storePath, kDatabasePassword);
        if (current.failed.health == Health::Busy)
            return fail(Restored::InUse, current.failed.problems.front());
        // Exclusive until the store is replaced: a program that opens it meanwhile waits.
        if (current.db) {
            sqlite3_exec(current.db, "COMMIT", nullptr, nullptr, nullptr);
            if (current.failed.health == Health::Sound
                && sqlite3_exec(current.db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
                return fail(Restored::InUse, sqlite3_errmsg(current.db));
        }
        if (!makeFolder(storePath))
            return fail(Restored::Failed, std::strerror(errno));
        // The replaced store keeps its bytes, damaged or not, under a second name.
        r.kept = replacedPath(storePath, now);
        if (::link(storePath.c_str(), r.kept.c_str()) != 0 && !copyBytes(storePath, r.kept)) {
            const int e = errno;
            r.kept.clear();
            return fail(Restored::Failed, std::strerror(e));
        }
    }
    if (::rename(staged.c_str(), storePath.c_str()) != 0) {
        const int e = errno;
        if (!r.kept.empty())
            ::unlink(r.kept.c_str());
        r.kept.clear();
        return fail(Restored::Failed, std::strerror(e));
    }
    syncFolder(folderPart(storePath));
    r.outcome = Restored::Done;
    return r;
}

}  // namespace store::backup
