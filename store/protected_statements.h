// SPDX-License-Identifier: GPL-3.0-or-later
// The statements of protected books, whose entries the account core seals. No Qt.
#pragma once

#include <string>

namespace store::sql {

// Protected books: the wrapped data keys, one row per protected user, in a
// table of their own whose name the user-name rule reserves.
inline constexpr const char* kKeysTable = "management_keys";
std::string keysTableCreate();  // when it is not there yet
std::string keyLookup(const std::string& name);  // wrapped, keycheck
std::string keyInsert(const std::string& name, const std::string& wrapped, const std::string& check);
std::string keyRewrap(const std::string& name, const std::string& wrapped);
// The check column, which also carries the book's list of entries.
std::string keyCheckUpdate(const std::string& name, const std::string& check);
std::string keyDelete(const std::string& name);
std::string keyCount();
std::string keysTableDrop();
// Every row of an entry table with its rowid, which tells apart rows that share a number, and the
// update of one such row (protecting and unprotecting a book rewrite every row in place).
std::string entryRows(const std::string& table);  // rowid, ID, 用户名, 口令, 备注
std::string entryRowUpdate(const std::string& table, const std::string& rowid, const std::string& user,
                           const std::string& password, const std::string& note);
std::string entryRowDelete(const std::string& table, const std::string& rowid);
// The rows under one number, with their rowids.
std::string entryRowsUnder(const std::string& table, const std::string& number);
// Every identity row of the user, tombstones included (scrubbing a copy: an identity derived from
// plain cells would let anyone check a guess of them).
std::string entryIdsRemoveUser(const std::string& name);
// Freed space is overwritten, so that texts a protection replaced are not left in free pages:
// the setting read (a query), and set.
std::string secureDelete();
std::string secureDelete(bool on);
// The page cache's size: read (a query), and set (negative: KiB; or a value as read).
std::string cacheSize();
std::string cacheSize(int kibibytes);
std::string cacheSize(const std::string& asRead);
// Rebuilds the file, so that no freed page is left at all (scrubbing a copy).
std::string vacuum();

}  // namespace store::sql
