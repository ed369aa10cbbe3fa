// SPDX-License-Identifier: GPL-3.0-or-later
// Entry identities: every entry of a book has a uid of its own and a version, kept beside the entry
// tables in the table `management_entries` (store::sql::kEntryIdsTable; the user-name rule reserves
// the name). The entry tables keep their four columns. No Qt.
//
// What a row says: username, number (the entry's ID in that user's table; NULL once the entry is
// deleted), uid (32 lower-case hex digits: 128 random bits for an entry added here), version (1 at
// the add, +1 at every change and at the delete) and changed (milliseconds since the epoch, UTC,
// of the last add, change or delete; 0 for an identity derived from an older store).
// A row whose number is NULL records a deletion (a tombstone). It is never removed, so that a
// deleted entry never comes back from another copy of the store. Numbers are given out again
// after deletes; uids never are.
//
// Entries that have no row (a store written before this table existed, or by an older build) take
// an identity derived from the entry itself: uid = the first 16 bytes of BLAKE2b over a fixed
// label, the user name, the number, the three cells as stored (sealed cells stay sealed) and the
// occurrence index among identical rows (moved on past any uid the user already has); version 1;
// changed 0. Two copies of one older store therefore derive the same identities; duplicate rows get
// distinct ones.
//
// How to use it:
// - The account core already keeps the table in the same transaction as every add, change,
//   delete, delete-all, user deletion, import and protect (accounts.cpp, protection.cpp).
//   A new path that writes entries does the same: inside its own writing transaction
//   (internal::Transaction), call adopt() first, then the record*() function for what it does.
//   protectUser calls reissue() before sealing; unprotectUser leaves the table as it is. User
//   deletion turns the user's stored identities into tombstones but derives none (a book never
//   written since identities came leaves nothing under the name).
// - Sealing binds uid and version into a cell, so both are known before the cells are written:
//   fresh() for a new entry (then recordAdd with that identity), nextVersions() for a changed one
//   (then recordChange, which writes exactly those versions). The core calls nextVersions() before
//   a deletion too, so that an entry an older build added is adopted and leaves a tombstone.
// - Merging another copy: adopt(Always) on both books, resolve() both, match by uid, then write()
//   each identity row taken (entries and tombstones alike) beside the entry rows it writes.
// - Reading: resolve() gives every entry row of a book with its identity, plus the tombstones, and
//   writes nothing: it works on a read-only store and on one without the table (everything
//   derived in memory). Its `complete` says whether adopt() would have anything to write. A row
//   the table lacks in a protected book takes the identity the book's list names under its number
//   (accounts/entry_list.h) before one is derived: a book protected before it was ever written
//   keeps its uids in that list alone.
// - Every function takes the user's exact name (bytes) and a user whose entry table is their own
//   (internal::ownTable); failures come back as the core's Outcome (store failures, Refused,
//   ReadOnly), and then the caller rolls its transaction back.
#pragma once

#include "accounts/accounts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace accounts::entry_ids {

struct Identity {
    std::string number;  // as listed (the ID cell's text); empty when deleted
    bool deleted = false;
    std::string uid;
    std::int64_t version = 1;
    std::int64_t changed = 0;  // ms since the epoch, UTC; 0 when derived
};

// The clock `changed` is read from.
std::int64_t nowMs();

// A new entry's identity: a random uid, version 1, changed now. Its number is the caller's to set.
Identity fresh();
// A fresh identity whose uid follows `previous`'s by one, counted as a 128-bit number: a long run
// of added entries (an import) takes one random start and counts on from it, so that the store
// adds to its index by uid in order instead of all over it, and every uid is still one no other
// copy gives.
Identity freshAfter(const Identity& previous);

// The identity an entry row of an older store takes (see above), without the moving on past uids
// in use. `occurrence` counts identical rows (same number and cells) from 0.
std::string derivedUid(const std::string& user, const std::string& number, const std::string& account,
                       const std::string& password, const std::string& note, std::uint64_t occurrence);

// ---- Inside the caller's writing transaction ----

// Makes the table agree with the user's entry table: rows without an identity get their derived
// one written; identity rows whose entry is gone (removed outside the program, or by an older
// build) become tombstones. Always reconciles row by row (reads the whole book). WhenNeeded, for
// every write, costs two one-row lookups: it reconciles only a book with entries and no identity
// stored yet (its first write since identities came). What an older build writes later is caught
// where it matters: nextVersions adopts when the rows under a number and their identities differ,
// recordAdd turns a live row left under the new number into a tombstone, and resolve() derives
// whatever is missing (its `complete` is false then; a merge calls adopt(Always)).
// Creates the table only when it has something to write.
enum class Adoption { WhenNeeded, Always };
Outcome adopt(store::Connection& c, const std::string& user, Adoption how = Adoption::WhenNeeded);

// Records an added entry (id.number set, usually from fresh()). A live row left under that number
// (its entry removed outside the program) becomes a tombstone first.
Outcome recordAdd(store::Connection& c, const std::string& user, const Identity& id);
// The same for many entries in one transaction (an import): prepareAdds() once, which makes the
// table, then recordAddPrepared() for each, whose statements are prepared once.
Outcome prepareAdds(store::Connection& c);
Outcome recordAddPrepared(store::Connection& c, const std::string& user, const Identity& id);

// The identities the entry under `number` will have once changed: version + 1, changed now, one per
// row under the number (`rows`: how many rows the entry table holds under it, which the caller has
// read; usually 1). When the table does not hold that many, the user's book is adopted first.
struct Versions {
    Outcome outcome = Outcome::Done;
    std::vector<Identity> next;  // ordered by uid
};
Versions nextVersions(store::Connection& c, const std::string& user, const std::string& number, std::size_t rows);

// Records the change of the entry under `number`: every live row under it takes version + 1 (what
// nextVersions said) and `changed` (pass the value nextVersions gave, or nowMs()).
Outcome recordChange(store::Connection& c, const std::string& user, const std::string& number, std::int64_t changed);
// Records the deletion of the entry under `number`, and of every entry of the user (delete-all and
// user deletion alike: the tombstones stay under the user's name).
Outcome recordDelete(store::Connection& c, const std::string& user, const std::string& number);
Outcome recordDeleteAll(store::Connection& c, const std::string& user);

// Before a book's cells are sealed: every live entry of the user takes a new random uid (version
// kept), and an entry without a stored identity a random one, so that no uid stays a hash of plain
// cells, against which a guess of them could be checked. Does nothing where the table does not exist
// (a book never written since identities came then derives from its sealed cells).
Outcome reissue(store::Connection& c, const std::string& user);

// Writes one identity row as it is given (a merge taking an entry or a tombstone from another copy).
Outcome write(store::Connection& c, const std::string& user, const Identity& id);

// ---- Reading (any transaction, or none) ----

// Rows as the table holds them (nothing derived): by number (live rows, ordered by uid), by uid,
// and all of the user's, tombstones included, in the order they were written.
struct Found {
    Outcome outcome = Outcome::Done;
    std::vector<Identity> ids;
};
Found byNumber(store::Connection& c, const std::string& user, const std::string& number);
Found byUid(store::Connection& c, const std::string& user, const std::string& uid);  // none or one
Found listAll(store::Connection& c, const std::string& user);

// Every entry row of the user's book, in the listing's order, with its identity (stored, or
// derived in memory), and the user's tombstones. Writes nothing.
struct Resolved {
    Outcome outcome = Outcome::Done;
    std::vector<Identity> entries;     // one per row of the entry table
    std::vector<bool> stored;          // per entry: the identity is in the table
    std::vector<Identity> tombstones;  // deletion records
    std::vector<Identity> orphans;     // live rows with no entry row; adopt() makes them tombstones
    bool complete = true;              // every entry stored and no orphan: adopt() writes nothing
};
Resolved resolve(store::Connection& c, const std::string& user);

}  // namespace accounts::entry_ids
