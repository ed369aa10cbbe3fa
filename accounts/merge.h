// SPDX-License-Identifier: GPL-3.0-or-later
// Merging another copy of the store into this one: the same book kept on two computers by a sync
// engine, which carries the file but cannot merge it. No Qt.
//
// What is merged how:
// - Users are matched by name. A user found only in the other copy is created here with its book,
//   unless this copy deleted that user later than the other last changed it. A user deleted in the
//   other copy goes here too when the deletion is later than every change here (user row and
//   entries); otherwise the user stays. A password changed on either side: the later change wins.
//   The times come from a record of users kept beside the user directory (store/sync_statements.h);
//   a copy without one (written before it existed) counts as changed at time 0, and two passwords
//   that differ at equal times are decided by their bytes, the same way on both sides.
// - Entries are matched by identity: the higher version wins; equal versions with different texts
//   are decided by the later change, then by the texts' bytes. A deletion wins over every version
//   of the entry: a deleted entry never comes back. Entries without an identity (a copy written
//   before identities existed) take one derived from the entry, alike in both copies.
// - Protected books: merged as they are where nothing of them differs, or arriving whole (sealed
//   cells as they are, under the same numbers) as a user this copy lacks. Two copies of one book
//   of the current format under the same data key (same mark, key row and key check) are merged
//   entry by entry like plain ones, the sealed cells moving between the copies as they are (they
//   are bound to the entry's identity and version, not to its number); only the book's list of
//   entries is made anew, which needs the data key: this process must hold it (the user signed in
//   or gave the password here). The new list names the entries the merge keeps whose identity and
//   version either copy's list named, so what a copy tells as changed outside stays told.
//   Otherwise (the key not held, two data keys, protected on one side only, a list that does not
//   check out) the user is told and the book is left as it is here (the other copy is kept by the
//   caller). A merge never opens a sealed text.
// - Nothing changes unless something differs: merging what is already in writes nothing.
//   Everything else is one transaction.
#pragma once

#include "accounts/accounts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace accounts {

struct MergeReport {
    Outcome outcome = Outcome::Done;  // of this copy; for the other copy see `otherUnusable`
    bool otherUnusable = false;       // the other file is no store this program opens
    std::string otherError;           // the store's words about it
    bool wrote = false;               // something changed here
    std::size_t usersAdded = 0, usersDeleted = 0, passwordsTaken = 0;
    std::size_t entriesAdded = 0, entriesChanged = 0, entriesDeleted = 0;
    // Protected books that differ between the copies (and users whose name a table left without
    // its user holds here), left to their users.
    std::vector<std::string> protectedLeft;
    // Of those, the books that would merge with the data key held here (the user's password).
    std::vector<std::string> protectedNeedKey;
};

// Adds what `r` wrote to `sum`: the counts and whether anything changed.
void addWrites(MergeReport& sum, const MergeReport& r);

// Merges the store at `otherPath` (opened for reading only) into the open store `c`.
MergeReport mergeFrom(store::Connection& c, const std::string& otherPath,
                      const std::string& password = store::kDatabasePassword);

// The same from a connection open on the other copy (only read).
MergeReport mergeFrom(store::Connection& c, store::Connection& other);

// Milliseconds since the epoch, UTC: the time the record of users and identities carry.
std::int64_t nowMillis();

// How the record of users names a user: a hash of the name, so that a deleted user's name does not
// stay in the store.
std::string userKey(const std::string& name);

// Keeps the record of users in the transaction of a user's creation, password change or deletion.
// False when the store refused.
bool recordUser(store::Connection& c, const std::string& name, bool deleted);

}  // namespace accounts
