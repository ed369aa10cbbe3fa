// The connection, its result sets and values, on SQLCipher's C API.
#include "store/store.h"

#include "store/keys.h"
#include "store/wipe.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>
#include <utility>

namespace store {

namespace {

// A bound on the result sets a connection keeps readable. The windows read a result before
// their next statement, so only the newest few matter; older ones read as empty.
constexpr std::size_t kKeptResults = 16;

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
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

// Ends the wait an operation may have started, once the operation is over.
struct WaitEnds {
    ~WaitEnds()
    {
        WaitState& s = waitState();
        if (!s.waiting)
            return;
        s.waiting = false;
        if (auto& notify = waitNotifier())
            notify(false);
    }
};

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
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
    case SQLITE_NOLFS:
    case SQLITE_AUTH:
        return Failure::Unreadable;
    default:  // a read-only or full file refuses the write, not the read
        return Failure::Refused;
    }
}

FatalHandler& fatalHandler()
{
    static FatalHandler handler;
    return handler;
}

enum class ColumnKind { Int, Text, Other, Undeclared };

bool contains(const std::string& upper, const char* part)
{
    return upper.find(part) != std::string::npos;
}

// The kind a column's declared type gives, by SQLite's own affinity order; NOTE is text.
ColumnKind kindOfDeclared(const char* decl)
{
    if (!decl)
        return ColumnKind::Undeclared;
    std::string upper = decl;
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    if (contains(upper, "INT"))
        return ColumnKind::Int;
    if (contains(upper, "CHAR") || contains(upper, "CLOB") || contains(upper, "TEXT") || contains(upper, "NOTE"))
        return ColumnKind::Text;
    return ColumnKind::Other;
}

bool fits32(sqlite3_int64 x)
{
    return x >= INT32_MIN && x <= INT32_MAX;
}

}  // namespace

// Rows are kept as cells over one text buffer: a query costs no allocation per cell.
struct ResultData {
    struct Cell {
        std::uint32_t offset = 0;  // a result holds at most kMaxText bytes of text
        std::uint32_t length = 0;
        std::int32_t number = 0;
        Kind kind = Kind::Text;
    };
    static constexpr std::size_t kMaxText = UINT32_MAX;
    std::vector<std::string> names;
    std::vector<ColumnKind> kinds;
    std::vector<Cell> cells;  // row by row
    WipedText text;           // entry texts: wiped when freed
    std::size_t rows = 0;

    ResultData() = default;
    ResultData(const ResultData&) = delete;
    ResultData& operator=(const ResultData&) = delete;
    ~ResultData() { wipeText(text); }

    bool tooLarge = false;

    void addText(Kind kind, const char* p, std::size_t n)
    {
        if (n > kMaxText - text.size()) {
            tooLarge = true;
            n = 0;
        }
        cells.push_back({static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(n), 0, kind});
        text.append(p, n);
    }
    void addText(Kind kind, const std::string& s) { addText(kind, s.data(), s.size()); }
    void addInt(std::int32_t n) { cells.push_back({0, 0, n, Kind::Int}); }

    // The cell's text as SQLite gives it (NULL gives no text).
    void addColumnText(Kind kind, sqlite3_stmt* st, int i)
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        addText(kind, p ? p : "", p ? static_cast<std::size_t>(sqlite3_column_bytes(st, i)) : 0);
    }

    // A number too wide for 32 bits keeps its digits rather than wrapping.
    void addInteger(sqlite3_int64 x)
    {
        if (fits32(x))
            addInt(static_cast<std::int32_t>(x));
        else
            addText(Kind::Text, std::to_string(x));
    }

    void addCell(sqlite3_stmt* st, int i, ColumnKind kind)
    {
        const int type = sqlite3_column_type(st, i);
        switch (kind) {
        case ColumnKind::Int:
            if (type == SQLITE_NULL)
                addInt(0);
            else if (type == SQLITE_INTEGER)
                addInteger(sqlite3_column_int64(st, i));
            else if (sqlite3_column_bytes(st, i) == 0)
                addInt(0);
            else  // text the column could not take as a number is kept, not read as 0
                addColumnText(Kind::Text, st, i);
            return;
        case ColumnKind::Text:
            addColumnText(Kind::Text, st, i);
            return;
        case ColumnKind::Other:
            addColumnText(Kind::Other, st, i);
            return;
        case ColumnKind::Undeclared:
            // An expression has no declared type: its value's own type decides.
            if (type == SQLITE_INTEGER)
                addInteger(sqlite3_column_int64(st, i));
            else
                addColumnText(type == SQLITE_FLOAT ? Kind::Other : Kind::Text, st, i);
            return;
        }
    }

    Value value(std::size_t index) const
    {
        const Cell& c = cells[index];
        Value v;
        v.kind = c.kind;
        if (c.kind == Kind::Int)
            v.number = c.number;
        else
            v.text.assign(text.data() + c.offset, c.length);
        return v;
    }
};

namespace {

Value textValue(std::string s)
{
    Value v;
    v.kind = Kind::Text;
    v.text = std::move(s);
    return v;
}

Value intValue(std::int32_t n)
{
    Value v;
    v.kind = Kind::Int;
    v.number = n;
    return v;
}

Value emptyValueOf(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Int:
        return intValue(0);
    case ColumnKind::Other: {
        Value v;
        v.kind = Kind::Other;
        return v;
    }
    default:
        return textValue({});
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

bool isIdentByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
           || c >= 0x80;
}

bool equalsNoCase(const std::string& s, std::size_t pos, std::size_t len, const char* word)
{
    std::size_t k = 0;
    for (; k < len; ++k) {
        if (!word[k])
            return false;
        char a = s[pos + k];
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 'a' + 'A');
        if (a != word[k])
            return false;
    }
    return word[k] == '\0';
}

}  // namespace

// The store's dialect: a column declared NOTE must keep its text exactly, as TEXT does.
// SQLite would give NOTE numeric affinity ("007" would come back as 7), so a CREATE TABLE
// declares such a column "NOTE TEXT": text affinity, and the declared type still says NOTE.
std::string translateDialect(const std::string& statement)
{
    struct Token {
        std::size_t pos, len;
        char kind;  // 'w' word, 'q' quoted name or string, 'p' punctuation
    };
    std::vector<Token> tokens;
    const std::size_t n = statement.size();
    for (std::size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(statement[i]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '-' && i + 1 < n && statement[i + 1] == '-') {
            while (i < n && statement[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && statement[i + 1] == '*') {
            const auto close = statement.find("*/", i + 2);
            i = close == std::string::npos ? n : close + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char closing = c == '[' ? ']' : static_cast<char>(c);
            std::size_t j = i + 1;
            while (j < n) {
                if (statement[j] == closing) {
                    if (closing != ']' && j + 1 < n && statement[j + 1] == closing) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = j < n ? j + 1 : n;
            tokens.push_back({i, j - i, 'q'});
            i = j;
        } else if (isIdentByte(c)) {
            std::size_t j = i;
            while (j < n && isIdentByte(static_cast<unsigned char>(statement[j]))) ++j;
            tokens.push_back({i, j - i, 'w'});
            i = j;
        } else {
            tokens.push_back({i, 1, 'p'});
            ++i;
        }
    }
    auto word = [&](std::size_t k, const char* w) {
        return k < tokens.size() && tokens[k].kind == 'w' && equalsNoCase(statement, tokens[k].pos, tokens[k].len, w);
    };
    std::size_t k = 0;
    if (!word(k, "CREATE"))
        return statement;
    ++k;
    if (word(k, "TEMP") || word(k, "TEMPORARY"))
        ++k;
    if (!word(k, "TABLE"))
        return statement;

    std::vector<std::size_t> noteAt;
    int depth = 0;
    bool columnStart = false;
    for (; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.kind == 'p') {
            const char ch = statement[t.pos];
            if (ch == '(') {
                ++depth;
                columnStart = depth == 1;
                continue;
            }
            if (ch == ')')
                --depth;
            columnStart = depth == 1 && ch == ',';
            continue;
        }
        if (columnStart) {
            // t names the column; the next token starts its type.
            if (word(k + 1, "NOTE") && !word(k, "CONSTRAINT") && !word(k, "PRIMARY") && !word(k, "UNIQUE")
                && !word(k, "CHECK") && !word(k, "FOREIGN"))
                noteAt.push_back(tokens[k + 1].pos + tokens[k + 1].len);
            columnStart = false;
        }
    }
    if (noteAt.empty())
        return statement;
    std::string out = statement;
    for (auto it = noteAt.rbegin(); it != noteAt.rend(); ++it)
        out.insert(*it, " TEXT");
    return out;
}

namespace {

struct Kept {
    std::shared_ptr<ResultData> data;
    std::shared_ptr<bool> alive;
};

void drop(Kept& k)
{
    *k.alive = false;
    // Frees the rows even while a caller still holds the handle.
    std::vector<ResultData::Cell>().swap(k.data->cells);
    wipeText(k.data->text);
    WipedText().swap(k.data->text);
    k.data->rows = 0;
}

}  // namespace

std::string readAsText(const Value& v)
{
    return v.kind == Kind::Int ? std::to_string(v.number) : v.text;
}

std::string readAsText(Value&& v)
{
    return v.kind == Kind::Int ? std::to_string(v.number) : std::move(v.text);
}

namespace {

void dataTypeError()
{
    if (auto& handler = fatalHandler())
        handler();
    else
        std::abort();
}

}  // namespace

std::string readRequiringText(const Value& v)
{
    if (v.kind == Kind::Text)
        return v.text;
    dataTypeError();
    return {};
}

std::string readRequiringText(Value&& v)
{
    if (v.kind == Kind::Text)
        return std::move(v.text);
    dataTypeError();
    return {};
}

void setFatalDataTypeHandler(FatalHandler handler)
{
    fatalHandler() = std::move(handler);
}

Result::Result() = default;

namespace {

bool live(const std::shared_ptr<ResultData>& data, const std::shared_ptr<const bool>& alive)
{
    return data && alive && *alive;
}

}  // namespace

bool Result::atEnd() const
{
    return !live(data_, alive_) || row_ >= data_->rows;
}

void Result::moveNext()
{
    if (!atEnd())
        ++row_;
}

Value Result::read(int column) const
{
    if (!live(data_, alive_) || column < 1 || static_cast<std::size_t>(column) > data_->names.size())
        return textValue({});
    const std::size_t i = static_cast<std::size_t>(column) - 1;
    if (row_ >= data_->rows)
        return emptyValueOf(data_->kinds[i]);
    return data_->value(row_ * data_->names.size() + i);
}

Value Result::read(const std::string& column) const
{
    if (!live(data_, alive_))
        return textValue({});
    const auto& names = data_->names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == column)
            return read(static_cast<int>(i) + 1);
    return textValue({});
}

bool Result::isFailure() const
{
    return !live(data_, alive_);
}

std::size_t Result::rowCount() const
{
    return live(data_, alive_) ? data_->rows : 0;
}

std::size_t Result::textBytes() const
{
    return live(data_, alive_) ? data_->text.size() : 0;
}

Result::CellView Result::view(int column) const
{
    CellView v;
    if (!live(data_, alive_) || column < 1 || static_cast<std::size_t>(column) > data_->names.size())
        return v;
    const std::size_t i = static_cast<std::size_t>(column) - 1;
    if (row_ >= data_->rows) {
        const Value empty = emptyValueOf(data_->kinds[i]);
        v.kind = empty.kind;
        return v;
    }
    const ResultData::Cell& c = data_->cells[row_ * data_->names.size() + i];
    v.kind = c.kind;
    if (c.kind == Kind::Int)
        v.number = c.number;
    else
        v.text = std::string_view(data_->text).substr(c.offset, c.length);
    return v;
}

struct Connection::Impl {
    sqlite3* db = nullptr;
    std::deque<Kept> kept;
    std::string error;
    Failure failure = Failure::None;
    std::string connectionString;  // kept for messages only; never parsed
    std::string path;
    std::string lastStatement;
    std::size_t lastCells = 0, lastText = 0;

    void dropResults()
    {
        for (auto& k : kept)
            drop(k);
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
        sqlite3_close_v2(db);
        db = nullptr;
    }

    void setError(const char* what)
    {
        error = db ? std::string(what) + ": " + sqlite3_errmsg(db) : std::string(what);
        failure = db ? failureOf(sqlite3_extended_errcode(db)) : Failure::Unreadable;
        if (failure == Failure::None)
            failure = Failure::Refused;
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
    WaitEnds waitEnds;
    // Work left half done must not outlive the reopen that follows every change.
    m.rollbackIfOpen();
    const std::string connection = connectionString(filePath, password);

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
    sqlite3_busy_handler(db, waitForLock, nullptr);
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
    m.connectionString = connection;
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
    WaitEnds waitEnds;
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
    auto data = std::make_shared<ResultData>();
    const int columns = sqlite3_column_count(st);
    data->names.reserve(static_cast<std::size_t>(columns));
    data->kinds.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        const char* name = sqlite3_column_name(st, i);
        data->names.emplace_back(name ? name : "");
        data->kinds.push_back(kindOfDeclared(sqlite3_column_decltype(st, i)));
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

    Kept k{std::move(data), std::make_shared<bool>(true)};
    Result r;
    r.data_ = k.data;
    r.alive_ = k.alive;
    m.kept.push_back(std::move(k));
    if (m.kept.size() > kKeptResults) {
        drop(m.kept.front());
        m.kept.pop_front();
    }
    m.succeeded();
    return r;
}

ExecResult Connection::execute(const std::string& statement)
{
    Impl& m = *impl_;
    WaitEnds waitEnds;
    ExecResult r;
    if (!m.db) {
        m.notOpen();
        r.error = m.error;
        return r;
    }
    sqlite3_stmt* st = m.prepare(translateDialect(statement));
    if (!st) {
        r.error = m.error;
        return r;
    }
    const long long before = sqlite3_total_changes(m.db);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        m.setError("statement failed");
        sqlite3_finalize(st);
        r.error = m.error;
        return r;
    }
    sqlite3_finalize(st);
    r.ok = true;
    r.changes = sqlite3_total_changes(m.db) - before;
    m.succeeded();
    return r;
}

bool Connection::begin()
{
    Impl& m = *impl_;
    WaitEnds waitEnds;
    if (!m.db) {
        m.notOpen();
        return false;
    }
    if (!sqlite3_get_autocommit(m.db)) {
        m.refuse("a transaction is already open");
        return false;
    }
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
    WaitEnds waitEnds;
    if (!m.db || sqlite3_get_autocommit(m.db)) {
        m.refuse("no transaction");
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
