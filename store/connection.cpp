// SPDX-License-Identifier: GPL-3.0-or-later
// The connection: open, query, execute and transactions on SQLCipher's C API.
#include "store/internal.h"

#include "store/keys.h"
#include "store/run_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <deque>
#include <unordered_map>
#include <utility>

namespace store {

std::string storePath(const std::string& programDir)
{
    return programDir + "/" + kStoreFileName;
}

namespace {

// A bound on the result sets a connection keeps readable. The windows read a result before
// their next statement, so only the newest few matter; older ones read as empty.
constexpr std::size_t kKeptResults = 16;

Failure failureOf(int code)
{
    switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return Failure::None;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Failure::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Failure::Damaged;
    case SQLITE_FULL:
        return Failure::Full;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
    case SQLITE_NOLFS:
    case SQLITE_AUTH:
        return Failure::Unreadable;
    default:  // a read-only file refuses the write, not the read
        return Failure::Refused;
    }
}

// Skips blanks, semicolons and comments; true when nothing else follows.
bool onlyFillerFrom(const char* p, const char* end)
{
    while (p < end) {
        const char ch = *p;
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v' || ch == ';') {
            ++p;
        } else if (ch == '-' && p + 1 < end && p[1] == '-') {
            while (p < end && *p != '\n') ++p;
        } else if (ch == '/' && p + 1 < end && p[1] == '*') {
            p += 2;
            while (p + 1 < end && !(p[0] == '*' && p[1] == '/')) ++p;
            p = p + 1 < end ? p + 2 : end;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

struct Connection::Impl {
    sqlite3* db = nullptr;
    std::deque<detail::Kept> kept;
    std::string error;
    Failure failure = Failure::None;
    std::string path;
    std::string lastStatement;
    std::size_t lastCells = 0, lastText = 0;
    std::unordered_map<std::string, sqlite3_stmt*> prepared;  // of execute with values

    void dropResults()
    {
        for (auto& k : kept)
            detail::drop(k);
        kept.clear();
    }

    void rollbackIfOpen()
    {
        if (db && !sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    void closeDb()
    {
        if (!db)
            return;
        rollbackIfOpen();
        dropResults();
        for (auto& [text, st] : prepared)
            sqlite3_finalize(st);
        prepared.clear();
        sqlite3_close_v2(db);
        db = nullptr;
    }

    void setError(const char* what)
    {
        error = db ? std::string(what) + ": " + sqlite3_errmsg(db) : std::string(what);
        failure = db ? failureOf(sqlite3_extended_errcode(db)) : Failure::Unreadable;
        if (failure == Failure::None)
            failure = Failure::Refused;
        detail::noteFailure(path, failure);
    }
    // A change to a file this run found damaged; true when it was refused.
    bool refuseOnDamage()
    {
        if (!damageKnown(path))
            return false;
        error = "the file is damaged: nothing more is written to it";
        failure = Failure::Damaged;
        return true;
    }
    void refuse(const char* what)
    {
        error = what;
        failure = Failure::Refused;
    }
    void notOpen()
    {
        error = "not open";
        failure = Failure::Unreadable;
    }
    void succeeded()
    {
        error.clear();
        failure = Failure::None;
    }

    // Prepares exactly one statement; anything but blanks and comments after it is refused.
    sqlite3_stmt* prepare(const std::string& statement)
    {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, statement.data(), static_cast<int>(statement.size()), &st, &tail) != SQLITE_OK) {
            setError("statement refused");
            sqlite3_finalize(st);
            return nullptr;
        }
        if (!st) {
            refuse("empty statement");
            return nullptr;
        }
        if (!onlyFillerFrom(tail, statement.data() + statement.size())) {
            refuse("more than one statement");
            sqlite3_finalize(st);
            return nullptr;
        }
        return st;
    }
};

Connection::Connection() : impl_(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    impl_->closeDb();
}

bool Connection::open(const std::string& filePath, const std::string& password)
{
    Impl& m = *impl_;
    detail::WaitEnds waitEnds;
    // Work left half done must not outlive the reopen that follows every change.
    m.rollbackIfOpen();
    const std::string key = keys::rawKeyFor(filePath, password);
    if (key.empty()) {
        m.error = "cannot read " + filePath;
        m.failure = Failure::Unreadable;
        return false;
    }
    sqlite3* db = nullptr;
    // No SQLITE_OPEN_CREATE: a missing file stays missing.
    // One connection is used by one thread at a time, so it needs no lock of its own.
    if (const int rc = sqlite3_open_v2(filePath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        rc != SQLITE_OK) {
        m.error = "cannot open " + filePath + (db ? std::string(": ") + sqlite3_errmsg(db) : std::string());
        m.failure = failureOf(rc) == Failure::Refused ? Failure::Unreadable : failureOf(rc);
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_handler(db, detail::waitForLock, nullptr);
    // SQLCipher takes any key; only a read shows whether it was the right one.
    bool ok = keys::keyConnection(db, key)
              && sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        m.error = "cannot read " + filePath + ": " + sqlite3_errmsg(db);
        m.failure = failureOf(sqlite3_extended_errcode(db));
        if (m.failure == Failure::Refused || m.failure == Failure::None)
            m.failure = Failure::Damaged;  // keyed, yet its own catalogue cannot be read
        sqlite3_close_v2(db);
        return false;
    }
    m.closeDb();
    m.db = db;
    m.path = filePath;
    m.succeeded();
    return true;
}

void Connection::close()
{
    impl_->closeDb();
}

bool Connection::isOpen() const
{
    return impl_->db != nullptr;
}

bool Connection::isReadOnly() const
{
    const Impl& m = *impl_;
    if (!m.db)
        return false;
    if (sqlite3_db_readonly(m.db, "main") == 1)
        return true;
    // The journal is made beside the file when the first change begins.
    const auto sep = m.path.find_last_of('/');
    const std::string folder = sep == std::string::npos ? "." : (sep == 0 ? "/" : m.path.substr(0, sep));
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0;
}

Result Connection::query(const std::string& statement)
{
    Impl& m = *impl_;
    detail::WaitEnds waitEnds;
    if (!m.db) {
        m.notOpen();
        return {};
    }
    sqlite3_stmt* st = m.prepare(statement);
    if (!st)
        return {};
    // BEGIN counts as read-only yet would keep a read lock past the call: a query yields columns.
    if (!sqlite3_stmt_readonly(st) || sqlite3_column_count(st) == 0) {
        m.refuse("a query must read rows and change nothing");
        sqlite3_finalize(st);
        return {};
    }
    auto data = std::make_shared<detail::ResultData>();
    const int columns = sqlite3_column_count(st);
    data->names.reserve(static_cast<std::size_t>(columns));
    data->kinds.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        const char* name = sqlite3_column_name(st, i);
        data->names.emplace_back(name ? name : "");
        data->kinds.push_back(detail::kindOfDeclared(sqlite3_column_decltype(st, i)));
    }
    // A list is reloaded with the same statement after every change: size for what it read last.
    if (m.lastStatement == statement) {
        data->cells.reserve(m.lastCells + m.lastCells / 8);
        data->text.reserve(m.lastText + m.lastText / 8);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW && !data->tooLarge) {
        for (int i = 0; i < columns; ++i)
            data->addCell(st, i, data->kinds[static_cast<std::size_t>(i)]);
        ++data->rows;
    }
    if (rc != SQLITE_DONE) {
        if (data->tooLarge)
            m.refuse("query failed: result too large");
        else
            m.setError("query failed");
        sqlite3_finalize(st);
        return {};
    }
    sqlite3_finalize(st);
    m.lastStatement = statement;
    m.lastCells = data->cells.size();
    m.lastText = data->text.size();

    detail::Kept k{std::move(data), std::make_shared<bool>(true)};
    Result r;
    r.data_ = k.data;
    r.alive_ = k.alive;
    m.kept.push_back(std::move(k));
    if (m.kept.size() > kKeptResults) {
        detail::drop(m.kept.front());
        m.kept.pop_front();
    }
    m.succeeded();
    return r;
}

namespace {

// Steps a prepared statement to its end; the changes it made, or the failure set on `m`.
template <typename Impl>
ExecResult runPrepared(Impl& m, sqlite3_stmt* st)
{
    ExecResult r;
    if (!sqlite3_stmt_readonly(st) && m.refuseOnDamage()) {
        r.error = m.error;
        return r;
    }
    const long long before = sqlite3_total_changes(m.db);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        m.setError("statement failed");
        r.error = m.error;
        return r;
    }
    r.ok = true;
    r.changes = sqlite3_total_changes(m.db) - before;
    m.succeeded();
    return r;
}

}  // namespace

ExecResult Connection::execute(const std::string& statement)
{
    Impl& m = *impl_;
    detail::WaitEnds waitEnds;
    ExecResult r;
    if (!m.db) {
        m.notOpen();
        r.error = m.error;
        return r;
    }
    sqlite3_stmt* st = m.prepare(statement);
    if (!st) {
        r.error = m.error;
        return r;
    }
    r = runPrepared(m, st);
    sqlite3_finalize(st);
    return r;
}

ExecResult Connection::execute(const std::string& statement, std::initializer_list<Bound> values)
{
    Impl& m = *impl_;
    detail::WaitEnds waitEnds;
    ExecResult r;
    if (!m.db) {
        m.notOpen();
        r.error = m.error;
        return r;
    }
    sqlite3_stmt*& st = m.prepared[statement];
    if (!st)
        st = m.prepare(statement);
    if (!st) {
        m.prepared.erase(statement);
        r.error = m.error;
        return r;
    }
    int index = 0, bound = SQLITE_OK;
    for (const Bound& v : values) {
        ++index;
        if (bound != SQLITE_OK)
            break;
        if (const auto* text = std::get_if<std::string_view>(&v))
            bound = sqlite3_bind_text(st, index, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
        else
            bound = sqlite3_bind_int64(st, index, std::get<long long>(v));
    }
    if (bound != SQLITE_OK || index != sqlite3_bind_parameter_count(st)) {
        sqlite3_clear_bindings(st);
        m.refuse("values do not fit the statement");
        r.error = m.error;
        return r;
    }
    r = runPrepared(m, st);
    sqlite3_reset(st);
    // The texts were bound in place: none may outlive this call.
    sqlite3_clear_bindings(st);
    return r;
}

bool Connection::begin()
{
    Impl& m = *impl_;
    detail::WaitEnds waitEnds;
    if (!m.db) {
        m.notOpen();
        return false;
    }
    if (!sqlite3_get_autocommit(m.db)) {
        m.refuse("a transaction is already open");
        return false;
    }
    if (m.refuseOnDamage())
        return false;
    // The write lock at once: two copies never both read the same largest number.
    if (sqlite3_exec(m.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        m.setError("cannot begin");
        return false;
    }
    m.succeeded();
    return true;
}

bool Connection::commit()
{
    Impl& m = *impl_;
    detail::WaitEnds waitEnds;
    if (!m.db || sqlite3_get_autocommit(m.db)) {
        m.refuse("no transaction");
        return false;
    }
    if (m.refuseOnDamage()) {
        m.rollbackIfOpen();
        return false;
    }
    if (sqlite3_exec(m.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        m.setError("cannot commit");
        return false;
    }
    m.succeeded();
    return true;
}

void Connection::rollback()
{
    impl_->rollbackIfOpen();
}

bool Connection::inTransaction() const
{
    return impl_->db && !sqlite3_get_autocommit(impl_->db);
}

const std::string& Connection::lastError() const
{
    return impl_->error;
}

Failure Connection::lastFailure() const
{
    return impl_->failure;
}

}  // namespace store
