// SPDX-License-Identifier: GPL-3.0-or-later
// The account store: one SQLCipher file, one connection object per window: store path,
// connection, results and values, the lock wait. Statement texts and name rules are in
// store/statements.h. No Qt here; text is UTF-8 in std::string.
#pragma once

#include "store/problem.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace store {

inline constexpr const char* kDatabasePassword = "qtv48215mp";
inline constexpr const char* kStoreFileName = "management.mdb";

// <programDir>/management.mdb, with '/' as separator.
std::string storePath(const std::string& programDir);

// Other: a value of a kind the program's tables never hold (a REAL column, say); its text form
// is in `text`. Empty is never produced by a read.
enum class Kind { Empty, Text, Int, Other };

// One cell as read. Int for INT columns, Text for TEXT and NOTE columns; a column the result
// lacks, or any read from the failure result, gives Text with empty text. NULL and zero-length
// values give the kind's empty value (empty text, 0); a result without rows (or past its last
// row) reads the same. An INT cell holding a number wider than 32 bits, or text that is no
// number, reads as Text holding what is stored, never as a wrapped or zero number.
struct Value {
    Kind kind = Kind::Text;
    std::string text;      // when kind == Text
    std::int32_t number = 0;  // when kind == Int
};

// Text form: text unchanged, an integer as its decimal digits.
std::string readAsText(const Value& v);
std::string readAsText(Value&& v);  // moves the text out of a value read just now

// The value must be text; anything else is the fatal data-type error (handler below).
std::string readRequiringText(const Value& v);
std::string readRequiringText(Value&& v);

// Called on the fatal data-type error. The program installs one that shows the message and
// exits with -1; tests install their own. The default aborts. Should a handler return, the
// read gives empty text.
using FatalHandler = std::function<void()>;
void setFatalDataTypeHandler(FatalHandler handler);

namespace detail {
struct ResultData;
}

// A result set: an owned handle. Once the connection that made it is closed or opened again,
// or has dropped it to stay within its bound, it reads as the failure result (empty).
class Result {
public:
    Result();  // the failure result
    bool atEnd() const;                            // end test
    void moveNext();
    Value read(const std::string& column) const;   // by exact name, byte for byte
    Value read(int column) const;                  // counted from 1
    bool isFailure() const;

    // For reading many rows without a copy per cell: the rows the result holds (0 for the
    // failure result), and one cell of the current row as read gives it, its text viewed in
    // place (valid while the result is alive and not moved past). Reads as read(column) does.
    std::size_t rowCount() const;
    std::size_t textBytes() const;  // all text the result holds
    struct CellView {
        Kind kind = Kind::Text;
        std::string_view text;     // when kind is Text or Other
        std::int32_t number = 0;   // when kind is Int
    };
    CellView view(int column) const;

private:
    friend class Connection;
    std::shared_ptr<detail::ResultData> data_;
    std::shared_ptr<const bool> alive_;  // false once the connection let go of it
    std::size_t row_ = 0;
};

// Why the last operation of a connection failed.
enum class Failure {
    None,     // it worked
    Refused,  // the store refused the statement (no such table, a read-only file, ...)
    Busy = carried(Problem::Busy),
    Damaged = carried(Problem::Damaged),  // damaged, or no store this program can read
    Unreadable = carried(Problem::Unreadable),
    Full = carried(Problem::Full),
};
template <>
inline constexpr unsigned kCarries<Failure> =
    problemBits(Problem::Busy, Problem::Damaged, Problem::Unreadable, Problem::Full);

// Every failure, for the tables that word them.
inline constexpr Failure kEveryFailure[] = {Failure::None,    Failure::Refused,    Failure::Busy,
                                            Failure::Damaged, Failure::Unreadable, Failure::Full};

// Once any connection of this process has found a file damaged, every later change to that file
// (a begin, commit, or execute of a statement that writes) is refused with Failure::Damaged
// before it touches the file, on every connection: a damaged page must not spread. A file is
// named by the path it was opened with.
bool damageKnown(const std::string& filePath);

// How long one user action waits, in all, for another program's lock on the store.
inline constexpr std::chrono::milliseconds kLockWait{2000};

// Every statement run while a LockWait lives, on any connection of this thread, shares one
// deadline: an action waits once however many statements it runs. A LockWait made inside another
// keeps the outer deadline. Without one, each lock attempt waits up to kLockWait on its own.
class LockWait {
public:
    explicit LockWait(std::chrono::milliseconds budget = kLockWait);
    ~LockWait();
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;
};

// Told (on the waiting thread) when a wait for another program's lock begins (true) and when it
// is over (false), whether the lock was had or not. Answers the notifier it replaces.
using WaitNotifier = std::function<void(bool waiting)>;
WaitNotifier setWaitNotifier(WaitNotifier notifier);

// Called on the waiting thread about every kWaitTickEvery while such a wait lasts, so that a
// window can keep painting. It must not use the store. Answers the tick it replaces.
using WaitTick = std::function<void()>;
inline constexpr std::chrono::milliseconds kWaitTickEvery{15};
WaitTick setWaitTick(WaitTick tick);

struct ExecResult {
    bool ok = false;
    long long changes = 0;  // rows the statement changed (0 for DDL)
    std::string error;      // empty when ok
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Never creates a file. Succeeds only once a keyed read worked. Over an open connection
    // the new one replaces the old only when it succeeds. Rolls back a transaction left open,
    // whether or not the new connection succeeds. A file shorter than SQLCipher's salt (an
    // empty file, say) is no store and does not open.
    bool open(const std::string& filePath, const std::string& password);
    void close();
    bool isOpen() const;
    // Open, but no change can be saved: the file is read-only to this process (SQLite then
    // opens it for reading alone), or its folder cannot take the rollback journal.
    bool isReadOnly() const;

    Result query(const std::string& sql);
    ExecResult execute(const std::string& sql);

    // All or nothing: begin takes the write lock at once (BEGIN IMMEDIATE).
    bool begin();
    bool commit();
    void rollback();
    bool inTransaction() const;

    // Query: one SELECT, read whole at once; its statement is finalised before query returns.
    // Query and execute each run exactly one statement: anything after it is refused.
    // The last error text of this connection, for messages and tests.
    const std::string& lastError() const;
    // Why the last open, query, execute, begin or commit failed; None after one that worked.
    Failure lastFailure() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace store
