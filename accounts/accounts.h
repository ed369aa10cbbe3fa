// SPDX-License-Identifier: GPL-3.0-or-later
// The account core: one function per thing a user does with the store, for every front end
// (the windows, vorbel-cli). No Qt; text is UTF-8 in std::string.
//
// Shape: free functions over an open store::Connection. The caller owns the connection, opens it
// (store::storePath, store::kDatabasePassword), and follows its own rules for reopening it and
// for how long a whole action may wait for another program's lock (store::LockWait).
//
// Rules every function keeps:
// - An action that changes the store runs in one transaction (BEGIN IMMEDIATE): the reads it
//   depends on (the user's own table, the next number, the entry as the caller saw it) run under
//   the write lock, and the transaction is rolled back on every way out but success. No lock is
//   held once the function returns.
// - Nothing typed or read from the store reaches a statement unchecked: values are quoted by the
//   statement builders (store/statements.h), an entry number is spliced only as a plain decimal
//   integer and quoted otherwise, and a user's entry table is used only when a table of exactly
//   that name exists and the name is one a new user could have.
// - The result is an Outcome the caller words its own way. The checks run in a fixed order (the
//   order the windows tell them in); the first that fails is the outcome.
#pragma once

#include "store/statements.h"
#include "store/store.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace accounts {

enum class Outcome {
    Done,
    // Sign-in and passwords.
    WrongPassword,
    NoSuchUser,       // no user of that name, or (entry actions) no entry table of the user's own
    EmptyName,        // a user name, or an entry's account, that is empty
    EmptyPassword,
    PasswordsDiffer,  // a new password and its repetition differ
    SamePassword,     // a new password equal to the one it replaces
    // New users.
    NameTaken,        // listed already, or its table would be an existing one (letter case folded)
    NameRefused,      // see the reason that comes with it
    // Entries.
    NoSuchEntry,       // no entry holds the number any more, or the statement changed no row
    ChangedMeanwhile,  // the number now holds other texts than the caller saw
    NumbersUsedUp,     // the next number would not fit 32 bits
    // The store.
    Refused,  // the store refused the statement (a broken rule, a trigger, a missing table)
    ReadOnly = store::carried(store::Problem::ReadOnly),
    Busy = store::carried(store::Problem::Busy),
    Damaged = store::carried(store::Problem::Damaged),  // damaged, or no store this program can read
    Unreadable = store::carried(store::Problem::Unreadable),
    Full = store::carried(store::Problem::Full),
};

}  // namespace accounts

template <>
inline constexpr unsigned store::kCarries<accounts::Outcome> =
    store::problemBits(store::Problem::ReadOnly, store::Problem::Busy, store::Problem::Damaged,
                       store::Problem::Unreadable, store::Problem::Full);

namespace accounts {

// Every outcome, for the tables that word them (a test walks each through both front ends).
inline constexpr Outcome kEveryOutcome[] = {
    Outcome::Done,        Outcome::WrongPassword, Outcome::NoSuchUser,       Outcome::EmptyName,
    Outcome::EmptyPassword, Outcome::PasswordsDiffer, Outcome::SamePassword, Outcome::NameTaken,
    Outcome::NameRefused,
    Outcome::NoSuchEntry, Outcome::ChangedMeanwhile, Outcome::NumbersUsedUp, Outcome::Refused,
    Outcome::ReadOnly,    Outcome::Busy,          Outcome::Damaged,          Outcome::Unreadable,
    Outcome::Full,
};

// Busy, Damaged, Unreadable and Full: the store itself could not be used, as opposed to this one action
// being refused.
using store::isStoreProblem;
// The store's own failure behind an outcome: Busy, Damaged, Unreadable, Full, Refused for the other
// failures, None for Done.
store::Failure storeFailure(Outcome outcome);

// ---- Users ----

// The login window's rule, first match wins: lookup failed (a store outcome; a store that read
// but refused the lookup is Unreadable), NoSuchUser (the name read back is not the typed one),
// EmptyName, WrongPassword, EmptyPassword (the stored password is empty too), Done.
Outcome checkSignIn(store::Connection& c, const std::string& name, const std::string& password);

// Whether `password` is the user's stored one (before an administrative action): a store
// outcome, NoSuchUser, WrongPassword, Done. Compared byte for byte.
Outcome checkPassword(store::Connection& c, const std::string& name, const std::string& password);

struct UserList {
    Outcome outcome = Outcome::Done;
    std::vector<std::string> names;  // in orderUserNames' order; empty unless Done
};
UserList listUsers(store::Connection& c);

// The administration window's order: names in Latin letters first, in letter order with case
// ignored, then names in Han characters by pinyin (Chinese collation); ties by code point.
void orderUserNames(std::vector<std::string>& names);

// The new user's checks, first match wins: EmptyName, PasswordsDiffer, NameTaken, NameRefused
// (with its reason), EmptyPassword; then the lookup's store problem; then the creation itself
// (user row and empty entry table, all or nothing): Done, NameTaken (made meanwhile by another
// program), Refused, ReadOnly or a store outcome.
struct Creation {
    Outcome outcome = Outcome::Done;
    store::NameCheck reason = store::NameCheck::Ok;  // why, when NameRefused
};
Creation createUser(store::Connection& c, const std::string& name, const std::string& password,
                    const std::string& repeated);

// Deletes the user row and, when the user owns one (an object named exactly like the user, the
// name a user's, not the user directory), the entry table, all or nothing: Done, NoSuchUser,
// Refused, ReadOnly or a store outcome. No password is asked here: checkPassword first.
Outcome deleteUser(store::Connection& c, const std::string& name);

// The rule for a new password, no store needed: PasswordsDiffer, EmptyPassword, Done.
Outcome checkNewPassword(const std::string& password, const std::string& repeated);
// checkNewPassword, then sets it for every row of the user: Done, NoSuchUser, Refused, ReadOnly
// or a store outcome.
Outcome setPassword(store::Connection& c, const std::string& name, const std::string& password,
                    const std::string& repeated);

// ---- Entries ----

// An entry as listed. The number is the text the store holds (an integer's decimal digits); it
// addresses the entry in change and delete, together with the three texts the caller saw.
struct Entry {
    std::string number, account, password, note;
};

// One row of a listing, viewed in place: valid during the call only.
struct EntryView {
    std::string_view number, account, password, note;
};

// Takes a listing row by row without a string per cell. reserve() comes first, once, with the
// rows and the bytes of text the listing holds (numbers excluded), so a reader can size its
// storage once.
class EntryReader {
public:
    virtual ~EntryReader() = default;
    virtual void reserve(std::size_t rows, std::size_t textBytes) { (void)rows, (void)textBytes; }
    virtual void row(const EntryView& entry) = 0;
};

// The user's entries in the store's order: Done (perhaps none), NoSuchUser (no entry table of
// the user's own), Refused or a store outcome; rows reach the reader only on Done. A cell that
// holds no text where text belongs is the store's fatal data-type error
// (store::setFatalDataTypeHandler); should the handler return, the cell lists empty.
Outcome listEntries(store::Connection& c, const std::string& user, EntryReader& reader);
// The same, except that in a protected book an entry whose sealed texts do not open costs that
// entry alone: it is left out of the listing and its number added to `spoilt`, and the others are
// listed (Done). The windows and vorbel-cli list so and name the spoilt entries.
Outcome listEntries(store::Connection& c, const std::string& user, EntryReader& reader,
                    std::vector<std::string>& spoilt);
// The same, and a protected book's rows are checked against the book's list of entries: an entry
// that is not as the list names it (put back from an older copy, or held twice), or that the list
// names and the book lacks (removed), is changed outside the program. Such an entry is left out
// and its number added to `changed`; the others are listed (Done). Without `changed` (the overload
// above) such entries count as spoilt; without either, any of them makes the listing Damaged.
Outcome listEntries(store::Connection& c, const std::string& user, EntryReader& reader,
                    std::vector<std::string>& spoilt, std::vector<std::string>& changed);
// The same into a vector, for callers that keep the entries.
struct EntryList {
    Outcome outcome = Outcome::Done;
    std::vector<Entry> entries;
};
EntryList listEntries(store::Connection& c, const std::string& user);

// Adds an entry under the next number (largest + 1), read and used under one write lock. First
// match wins: EmptyName (no account), EmptyPassword, the reads' store problem, NumbersUsedUp,
// then the insert: Done, NoSuchUser, Refused, ReadOnly or a store outcome. `number` is the number
// the reads gave (1 when they gave none), whatever the outcome.
struct Added {
    Outcome outcome = Outcome::Done;
    std::string number;
};
Added addEntry(store::Connection& c, const std::string& user, const std::string& account,
               const std::string& password, const std::string& note);

// Changes the entry the caller saw (`shown`: number and the three texts as listed) to the new
// texts, only while every row under that number still holds the texts shown: Done,
// ChangedMeanwhile, NoSuchEntry, NoSuchUser, Refused, ReadOnly or a store outcome.
Outcome changeEntry(store::Connection& c, const std::string& user, const Entry& shown,
                    const std::string& account, const std::string& password, const std::string& note);
// Deletes the entry the caller saw, with the same check.
Outcome deleteEntry(store::Connection& c, const std::string& user, const Entry& shown);
// Deletes every entry of the user (none is no failure): Done, NoSuchUser, Refused, ReadOnly or a
// store outcome.
Outcome deleteAllEntries(store::Connection& c, const std::string& user);

// ---- Import ----

struct NewEntry {
    std::string account, password, note;
};

// Adds the entries in one transaction, in their order, under the numbers the windows' add would
// give one after another. An entry identical in all three texts to one in the book (or to one
// added before it here) is not added again. First match wins: EmptyName (an entry without an
// account; the caller leaves those out; one without a password is a secure note), the begin's and the reads' failure,
// NoSuchUser, NumbersUsedUp, then the inserts and the commit: Done, Refused, ReadOnly or a store
// outcome. Nothing is added unless Done. `dryRun` counts the same and adds nothing. `progress`,
// when given, is told how many entries are done.
struct Imported {
    Outcome outcome = Outcome::Done;
    std::size_t added = 0;
    std::size_t alreadyThere = 0;
    std::string firstNumber, lastNumber;  // of the entries added, when any
};
Imported importEntries(store::Connection& c, const std::string& user, const std::vector<NewEntry>& entries,
                       bool dryRun = false, const std::function<void(std::size_t done)>& progress = {});

// The same import fed in batches, so that a file of any size is never held whole: the write lock
// and the book's reads come first (outcome() tells whether they worked), then add() takes each
// batch in order, then finish() commits. Nothing is added unless finish() answers Done; an
// Importer dropped before that adds nothing. After a failure every later call answers it.
class Importer {
public:
    Importer(store::Connection& c, const std::string& user, bool dryRun = false);
    ~Importer();
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    Outcome outcome() const;
    Outcome add(const NewEntry& entry);
    Outcome add(const std::vector<NewEntry>& batch);
    std::size_t done() const;  // entries taken so far, added or already there
    Imported finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace accounts
