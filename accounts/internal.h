// SPDX-License-Identifier: GPL-3.0-or-later
// What the account core's actions share: outcomes from the store's failures, the transaction,
// the user's own table, and a protected book's seal. Not for front ends.
#pragma once

#include "accounts/entry_list.h"
#include "accounts/protection.h"
#include "store/protected_statements.h"
#include "store/statements.h"

#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

namespace accounts::internal {

inline Outcome fromFailure(store::Failure failure)
{
    if (failure == store::Failure::None)
        return Outcome::Done;
    return store::sameProblem<Outcome>(failure).value_or(Outcome::Refused);
}

// A read that failed: why, as the connection says (never Done).
inline Outcome readFailure(const store::Connection& c)
{
    const Outcome o = fromFailure(c.lastFailure());
    return o == Outcome::Done ? Outcome::Refused : o;
}

// A change the store did not carry out; a file that cannot be written says so.
inline Outcome writeFailure(const store::Connection& c)
{
    const Outcome o = readFailure(c);
    return o == Outcome::Refused && c.isReadOnly() ? Outcome::ReadOnly : o;
}

// One unit of work: begun at once under the write lock, rolled back on every way out but commit.
class Transaction {
public:
    explicit Transaction(store::Connection& c) : c_(c), begun_(c.begin()) {}
    ~Transaction()
    {
        if (begun_ && !committed_)
            c_.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begun() const { return begun_; }
    bool commit()
    {
        committed_ = begun_ && c_.commit();
        return committed_;
    }

private:
    store::Connection& c_;
    bool begun_ = false;
    bool committed_ = false;
};

// Statements naming a table reach any table whose name differs only in letter case, which may be
// another user's (an older store can list a user without a table of their own). So the entry
// table counts only when it is named exactly like the user, and the name is one a user could be
// given: an identifier, neither the user directory nor one of the store's own.
inline Outcome ownTable(store::Connection& c, const std::string& user)
{
    if (store::checkNameForm(user) != store::NameCheck::Ok)
        return Outcome::NoSuchUser;
    if (store::tableExistsExactly(c, user))
        return Outcome::Done;
    const Outcome o = fromFailure(c.lastFailure());
    return o == Outcome::Done ? Outcome::NoSuchUser : o;
}

// A user's protection as the store has it now (read under the caller's transaction): Done with
// `on` false for a plain book; Done with `on`, the mark, the wrapped key and its check, for a
// protected one; or the store's failure. The user's own row decides: a mark without a key row, a
// key row without the mark, or a book this process opened that has lost both, is Damaged, so
// that rows removed behind the program's back never make it write plain text.
struct Seal {
    Outcome outcome = Outcome::Done;
    bool on = false;
    std::string mark;
    std::string wrapped;
    std::string check;
    std::string list;  // the book's list of entries (a book of the current format), unchecked
    bool bound() const { return on && bindsIdentities(mark); }
};
Seal readSeal(store::Connection& c, const std::string& user);

// The data key a protected book is sealed under, when this process opened it with the password;
// nullptr otherwise (never signed in here, or the book was sealed afresh elsewhere since).
const DataKey* keyFor(const std::string& user, const Seal& seal);

// The key the user's book is to be read and written with: nullptr for a plain book; Unreadable for
// a protected book this process has not opened; or the store's failure.
struct BookKey {
    Outcome outcome = Outcome::Done;
    const DataKey* key = nullptr;
    Seal seal;
};

// The list of a book of the current format, checked under `key`: Damaged when it is missing or
// its authentication fails (changed, put back from before a password change, moved from another
// user).
struct ListRead {
    Outcome outcome = Outcome::Done;
    bool bound = false;  // the book's cells are bound to identities, so it keeps a list
    entry_list::Items items;
};
ListRead readList(const std::string& user, const Seal& seal, const DataKey& key);
// Writes the book's list into its key row (inside the caller's transaction).
Outcome saveList(store::Connection& c, const std::string& user, const DataKey& key, entry_list::Items items);
BookKey bookKey(store::Connection& c, const std::string& user);
// The list of `book` when it keeps one (its key held, its cells bound to identities); for any
// other book `bound` is false and nothing is read.
ListRead readBookList(const std::string& user, const BookKey& book);

// Removes the user's wrapped key, if any, and the table of keys once it holds none, so that a store
// whose last protected book is gone is the store it was: false when the store refused.
bool dropKey(store::Connection& c, const std::string& user);

// Opens the data key with the password, the same work for a wrong one; on Done the key is kept for
// this process. WrongPassword, Damaged (mark, wrapped key or key check damaged, or a cost past the
// cap) or Refused (no memory).
Outcome openWithPassword(const std::string& user, const Seal& seal, const std::string& password);

// The mark and wrapped key for `key` under `password`, at the process's cost; nullopt when memory
// could not be had.
std::optional<BookSeal> sealFor(const DataKey& key, const std::string& user, const std::string& password);

// A protected book's listed identities by number, as cells are bound to them (unchecked: the
// cells themselves are authenticated).
using Listed = std::unordered_map<std::string, std::vector<std::string>>;
Listed listedBindings(const Seal& seal);

// Seals every row of the user's table again under `to`, opening each cell with `from` (nullptr:
// the cells are plain, or are to be). What a row's cells are opened as: with `listed` (a book of
// the current format), the listed identity of its number that opens it, else the identity the table
// keeps for it (rowIdentities); without, its number (an earlier format). What they are sealed as:
// `toBinding`, row by row in the table's order, else what they opened as. Damaged when a cell does
// not open, unless `spoilt` is given: the row is deleted then and its number added (an unprotect
// that salvages what opens); a store outcome.
Outcome resealRows(store::Connection& c, const std::string& user, const DataKey* from, const DataKey* to,
                   const Listed* listed, const std::vector<std::string>* toBinding,
                   std::vector<std::string>* spoilt = nullptr);

// While it lives, the connection's page cache holds a whole book being rewritten (64 MiB at most).
class CacheForRewrite {
public:
    explicit CacheForRewrite(store::Connection& c);
    ~CacheForRewrite();
    CacheForRewrite(const CacheForRewrite&) = delete;
    CacheForRewrite& operator=(const CacheForRewrite&) = delete;

private:
    static constexpr int kRewriteCacheKiB = 65536;
    store::Connection& c_;
    std::string was_;
};

// Every row's identity, in the table's order (entry_ids::resolve: stored, listed or derived), and
// what its cells are bound to.
struct RowIdentities {
    Outcome outcome = Outcome::Done;
    entry_list::Items items;
    std::vector<std::string> bindings;
    std::vector<bool> stored;  // the identity is in the table of identities
};
RowIdentities rowIdentities(store::Connection& c, const std::string& user);

// While it lives, what the connection deletes or overwrites is zeroed in the file, so that texts
// and keys a protected book replaced are not left readable in free space.
class SecureDelete {
public:
    explicit SecureDelete(store::Connection& c);
    ~SecureDelete();
    SecureDelete(const SecureDelete&) = delete;
    SecureDelete& operator=(const SecureDelete&) = delete;

private:
    store::Connection& c_;
    bool wasOn_ = true;
};

}  // namespace accounts::internal
