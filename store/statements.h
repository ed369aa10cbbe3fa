// SPDX-License-Identifier: GPL-3.0-or-later
// Every statement the program sends, built from its values; the next entry number; the rule for
// new user names. No Qt.
#pragma once

#include "store/store.h"

#include <string>

namespace store {

// Statement texts, byte for byte; a single quote inside a value is doubled. An entry number is
// spliced bare only when it is a plain decimal integer (optional minus, digits); any other text,
// such as one read from an ID cell that holds no number, goes in quoted, so it addresses exactly
// the rows that hold it.
namespace sql {
std::string quote(const std::string& value);  // doubles single quotes only
std::string userLookup(const std::string& name);
std::string userList();
std::string userInsert(const std::string& name, const std::string& password, const std::string& repeated);
std::string passwordUpdate(const std::string& newPassword, const std::string& repeated, const std::string& name);
std::string userDelete(const std::string& name);
std::string entryTableCreate(const std::string& name);
std::string entryTableDrop(const std::string& name);
std::string entryListing(const std::string& table);
std::string nextId(const std::string& table);
std::string entryInsert(const std::string& table, const std::string& number, const std::string& user,
                        const std::string& password, const std::string& note);
// The same with the number and the three texts as ?1..?4, for Connection::execute with values.
std::string entryInsertBound(const std::string& table);
std::string entryUpdate(const std::string& table, const std::string& user, const std::string& password,
                        const std::string& note, const std::string& number);
std::string entryDelete(const std::string& table, const std::string& number);
std::string entryDeleteAll(const std::string& table);
// The three texts stored under an entry number, to compare with what the list shows before the
// entry is changed or deleted.
std::string entryByNumber(const std::string& table, const std::string& number);

// Entry identities (accounts/entry_ids.h): one row per entry ever added to a user's book, in a table
// of the program's own beside the entry tables, whose name (and its indexes' names) the user-name
// rule reserves. `number` is the entry's ID in the user's table, NULL once the entry is deleted.
inline constexpr const char* kEntryIdsTable = "management_entries";
inline constexpr const char* kEntryIdsByNumber = "management_entries_number";
inline constexpr const char* kEntryIdsByUid = "management_entries_uid";
std::string entryIdsTableCreate();   // when it is not there yet
std::string entryIdsByNumberCreate();
std::string entryIdsByUidCreate();
// number, (number is null), uid, version, changed: of every row of the user, deletions included.
std::string entryIdsOfUser(const std::string& name);
// The same, of the live rows under one number, and of the row with one uid.
std::string entryIdsUnderNumber(const std::string& name, const std::string& number);
std::string entryIdByUid(const std::string& name, const std::string& uid);
// `number` empty: a deletion record. `changed` in milliseconds.
std::string entryIdInsert(const std::string& name, const std::string& number, bool deleted, const std::string& uid,
                          long long version, long long changed);
// Every column of the row with `uid` set as given (a merge's write).
std::string entryIdUpdate(const std::string& name, const std::string& uid, const std::string& number, bool deleted,
                          long long version, long long changed);
// A new uid for the row with `uid` (the row keeps its number and version).
std::string entryIdReissue(const std::string& name, const std::string& uid, const std::string& newUid, long long changed);
// The live rows under a number: a change (next version), a deletion (number cleared, next version).
std::string entryIdsChange(const std::string& name, const std::string& number, long long changed);
std::string entryIdsDelete(const std::string& name, const std::string& number, long long changed);
// With values: entryIdInsert's user, number, uid, version, changed (a live row); entryIdsDelete's
// changed, user, number.
std::string entryIdInsertBound();
std::string entryIdsDeleteBound();
// Every live row of the user becomes a deletion record; and one row, by uid.
std::string entryIdsDeleteAll(const std::string& name, long long changed);
std::string entryIdDelete(const std::string& name, const std::string& uid, long long changed);
// At most one row: of the user's identity rows, and of the entry table.
std::string entryIdsAny(const std::string& name);
std::string entryAny(const std::string& table);
// ID and the three cells as stored, in the listing's order.
std::string entryCells(const std::string& table);
}  // namespace sql

// Next entry number from the text the next-ID query read ("" and "0" give 1).
struct NextNumber {
    bool fits = true;    // false when the number does not fit a 32-bit signed integer
    std::string text;    // decimal text, at most 13 significant digits
};
NextNumber nextNumber(const std::string& largestRead);

// New user names become table names.
// Keyword: a word the store cannot take as the bare table name in every entry statement
// (select, table, ...); words it takes (Key, Plan, Window) are names like any other.
// Reserved: the user directory, the program's own tables and indexes (management_keys,
// management_entries and its two indexes) and the store's own sqlite_ names.
// Invisible: an identifier made only of fillers and other characters that show nothing (U+3164,
// U+115F), which would list as a blank line.
enum class NameCheck { Ok, NotIdentifier, Keyword, Reserved, Invisible };
NameCheck checkNewUserName(const std::string& name);
// The part of the rule that needs no store: NotIdentifier, Reserved or Ok (keywords and visibility
// not checked: a user an older store already holds keeps reaching their table).
NameCheck checkNameForm(const std::string& name);
// True when every statement built with `name` as the entry table prepares on this store's
// library and reaches exactly the table `name` (checked on a scratch in-memory database).
bool storeTakesBareTableName(const std::string& name);
// True when a table whose name equals `name` under the store's comparison (ASCII letter case
// folded) already exists, the user directory included. False when the store cannot be read
// (the table creation that follows then fails and is reported as such).
bool tableNameCollides(Connection& c, const std::string& name);
// True when a table named exactly `name`, byte for byte, exists. Statements naming a table match
// any table whose name differs only in ASCII letter case; this tells the two apart. False when
// the store cannot be read; the connection's lastFailure() then tells why.
bool tableExistsExactly(Connection& c, const std::string& name);
// The same for any object of the store (table, view, index, trigger) named exactly `name`.
bool objectExistsExactly(Connection& c, const std::string& name);

}  // namespace store
