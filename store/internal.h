// SPDX-License-Identifier: GPL-3.0-or-later
// What the store's own files share: the lock wait's hooks, result storage, value helpers. Not
// for use outside store/.
#pragma once

#include "store/store.h"
#include "store/wipe.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace store::detail {

// ---- Lock wait (lock_wait.cpp) ----

// SQLite's busy handler for every connection: tries again every millisecond until the deadline.
int waitForLock(void*, int tries);

// Ends the wait an operation may have started, once the operation is over.
struct WaitEnds {
    ~WaitEnds();
};

// ---- Values (values.cpp) ----

enum class ColumnKind { Int, Text, Other, Undeclared };

// The kind a column's declared type gives, by SQLite's own affinity order; NOTE is text.
ColumnKind kindOfDeclared(const char* decl);

Value textValue(std::string s);
Value intValue(std::int32_t n);
Value emptyValueOf(ColumnKind kind);

// ---- Result storage (result.cpp) ----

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

    void addText(Kind kind, const char* p, std::size_t n);
    void addText(Kind kind, const std::string& s) { addText(kind, s.data(), s.size()); }
    void addInt(std::int32_t n) { cells.push_back({0, 0, n, Kind::Int}); }
    // The cell's text as SQLite gives it (NULL gives no text).
    void addColumnText(Kind kind, sqlite3_stmt* st, int i);
    // A number too wide for 32 bits keeps its digits rather than wrapping.
    void addInteger(sqlite3_int64 x);
    void addCell(sqlite3_stmt* st, int i, ColumnKind kind);
    Value value(std::size_t index) const;
};

// Per cell of every query: kept where the query loop can inline them.
inline void ResultData::addText(Kind kind, const char* p, std::size_t n)
{
    if (n > kMaxText - text.size()) {
        tooLarge = true;
        n = 0;
    }
    cells.push_back({static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(n), 0, kind});
    text.append(p, n);
}

inline void ResultData::addColumnText(Kind kind, sqlite3_stmt* st, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    addText(kind, p ? p : "", p ? static_cast<std::size_t>(sqlite3_column_bytes(st, i)) : 0);
}

inline void ResultData::addInteger(sqlite3_int64 x)
{
    if (x >= INT32_MIN && x <= INT32_MAX)
        addInt(static_cast<std::int32_t>(x));
    else
        addText(Kind::Text, std::to_string(x));
}

inline void ResultData::addCell(sqlite3_stmt* st, int i, ColumnKind kind)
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

inline Value ResultData::value(std::size_t index) const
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

// A result a connection keeps readable, and the flag its handles look at.
struct Kept {
    std::shared_ptr<ResultData> data;
    std::shared_ptr<bool> alive;
};

// Lets go of a kept result: its handles read as the failure result, and its rows are freed even
// while a caller still holds a handle.
void drop(Kept& k);

}  // namespace store::detail
