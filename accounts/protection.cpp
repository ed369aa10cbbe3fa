// SPDX-License-Identifier: GPL-3.0-or-later
// Protected books in the store: the seal a user's book is under, the keys this process opened, and
// turning a book into a protected one and back.
#include "accounts/protection.h"

#include "accounts/entry_ids.h"
#include "accounts/internal.h"
#include "accounts/keyring.h"

#include <sodium.h>


#include <algorithm>

#include <mutex>
#include <utility>
#include <vector>

namespace accounts {

using namespace internal;

namespace {

std::mutex& costGuard()
{
    static std::mutex m;
    return m;
}

PwhashCost& currentCost()
{
    static PwhashCost cost = kSignInCost;
    return cost;
}

// Until a fixture sets a cost, passes are tuned to this computer.
bool& tuning()
{
    static bool on = true;
    return on;
}

// The user's row as the user directory holds it now.
struct UserRow {
    Outcome outcome = Outcome::Done;
    std::string password1;  // the password, or a protected user's verifier
};

UserRow lookUp(store::Connection& c, const std::string& name)
{
    UserRow row;
    const store::Result found = c.query(store::sql::userLookup(name));
    if (found.isFailure())
        row.outcome = readFailure(c);
    else if (found.atEnd() || store::readAsText(found.read("username")) != name)
        row.outcome = Outcome::NoSuchUser;
    else
        row.password1 = store::readAsText(found.read("password1"));
    return row;
}

// Under the write lock, before the book is sealed or opened for good: Done while the user's row and
// the book's seal are still those read before the derivations, and the user's table is there.
Outcome stillAsRead(store::Connection& c, const std::string& name, const UserRow& row, const Seal& seal)
{
    const UserRow now = lookUp(c, name);
    if (now.outcome != Outcome::Done)
        return now.outcome;
    const Seal sealNow = readSeal(c, name);
    if (sealNow.outcome != Outcome::Done)
        return sealNow.outcome;
    if (now.password1 != row.password1 || sealNow.on != seal.on || sealNow.wrapped != seal.wrapped
        || sealNow.mark != seal.mark)
        return Outcome::ChangedMeanwhile;
    return ownTable(c, name);
}

}  // namespace

namespace internal {

Seal readSeal(store::Connection& c, const std::string& user)
{
    Seal seal;
    const store::Result row = c.query(store::sql::userLookup(user));
    if (row.isFailure()) {
        seal.outcome = readFailure(c);
        return seal;
    }
    const bool listed = !row.atEnd() && store::readAsText(row.read("username")) == user;
    const bool marked = listed && isBookMark(store::readAsText(row.read("password1")));
    if (marked)
        seal.mark = store::readAsText(row.read("password1"));
    // Most stores have never held a protected book: no table, nothing sealed.
    bool keyRow = false;
    if (store::tableExistsExactly(c, store::sql::kKeysTable)) {
        const store::Result found = c.query(store::sql::keyLookup(user));
        if (found.isFailure()) {
            seal.outcome = readFailure(c);
            return seal;
        }
        keyRow = !found.atEnd();
        if (keyRow) {
            seal.wrapped = store::readAsText(found.read(1));
            const std::string column = store::readAsText(found.read(2));
            const auto [check, list] = entry_list::split(column);
            seal.check = std::string(check);
            seal.list = std::string(list);
        }
    } else if (const Outcome o = fromFailure(c.lastFailure()); o != Outcome::Done) {
        seal.outcome = o;
        return seal;
    }
    if (!listed) {
        // No such user: the caller says so; a key left under the name seals nothing.
        return seal;
    }
    if (marked != keyRow || (!marked && keyring::holds(user))) {
        seal.outcome = Outcome::Damaged;
        return seal;
    }
    seal.on = marked;
    return seal;
}

std::optional<BookSeal> sealFor(const DataKey& key, const std::string& user, const std::string& password)
{
    return sealBook(key, user, password, sealingCost());
}

Outcome resealRows(store::Connection& c, const std::string& user, const DataKey* from, const DataKey* to,
                   const Listed* listed, const std::vector<std::string>* toBinding, std::vector<std::string>* spoilt)
{
    store::Result rows = c.query(store::sql::entryRows(user));
    if (rows.isFailure())
        return readFailure(c);
    const std::size_t count = rows.rowCount();
    if (toBinding != nullptr && toBinding->size() != count)
        return Outcome::Refused;
    // A whole book rewritten in one transaction: its pages stay in memory rather than spilling to
    // the file and being read back (and decrypted) row after row.
    const CacheForRewrite cache(c);
    std::optional<RowIdentities> resolved;  // read only for a row the list does not open
    // One locked buffer for every cell, grown when a cell needs more: an allocation per cell
    // (guard pages, mlock) would cost more than the sealing.
    SecureBuffer opened(256);
    const std::vector<std::string> none;
    for (std::size_t index = 0; !rows.atEnd(); rows.moveNext(), ++index) {
        const std::string number = store::readAsText(rows.read(2));
        // What the row's cells are bound to: the number (an earlier format), or the identity of
        // the list's (or, failing that, the table's) that opens the first cell.
        std::string openAs = number;
        if (from != nullptr && listed != nullptr) {
            const store::Result::CellView first = rows.view(3);
            const auto bound = first.kind == store::Kind::Text ? openedSizeBound(first.text) : std::nullopt;
            if (bound && *bound > opened.size())
                opened = SecureBuffer(*bound * 2);
            const auto found = listed->find(number);
            const auto opens = [&](const std::string& binding) {
                return bound && openCell(*from, user, binding, Column::Account, first.text, opened.data()).has_value();
            };
            bool matched = false;
            for (const std::string& binding : found != listed->end() ? found->second : none)
                if ((matched = opens(binding))) {
                    openAs = binding;
                    break;
                }
            if (!matched) {
                if (!resolved) {
                    resolved = rowIdentities(c, user);
                    if (resolved->outcome != Outcome::Done)
                        return resolved->outcome;
                    if (resolved->bindings.size() != count)
                        return Outcome::Refused;
                }
                openAs = resolved->bindings[index];
            }
        }
        const std::string& sealAs = toBinding != nullptr ? (*toBinding)[index] : openAs;
        std::string texts[3];
        bool lost = false;
        for (int i = 0; i < 3 && !lost; ++i) {
            const Column column = static_cast<Column>(i + 1);
            if (from == nullptr) {
                const store::Result::CellView cell = rows.view(3 + i);
                if (cell.kind == store::Kind::Text)
                    texts[i] = to == nullptr ? std::string(cell.text) : sealCell(*to, user, sealAs, column, cell.text);
                else
                    texts[i] = to == nullptr ? store::readAsText(rows.read(3 + i))
                                             : sealCell(*to, user, sealAs, column, store::readAsText(rows.read(3 + i)));
                continue;
            }
            const store::Result::CellView cell = rows.view(3 + i);
            const auto bound = cell.kind == store::Kind::Text ? openedSizeBound(cell.text) : std::nullopt;
            if (bound && *bound > opened.size())
                opened = SecureBuffer(*bound * 2);
            const auto size = bound ? openCell(*from, user, openAs, column, cell.text, opened.data()) : std::nullopt;
            if (!size && spoilt == nullptr)
                return Outcome::Damaged;  // rolled back by the caller: nothing written
            if (!size) {
                lost = true;
                continue;
            }
            const std::string_view text = opened.view().substr(0, *size);
            if (to == nullptr)
                texts[i].assign(text);
            else
                texts[i] = sealCell(*to, user, sealAs, column, text);
            sodium_memzero(opened.data(), *size);
        }
        if (lost) {
            // Its key goes with the protection: the entry could never open again.
            if (!c.execute(store::sql::entryRowDelete(user, store::readAsText(rows.read(1)))).ok)
                return writeFailure(c);
            spoilt->push_back(number);
            continue;
        }
        const store::ExecResult done = c.execute(
            store::sql::entryRowUpdate(user, store::readAsText(rows.read(1)), texts[0], texts[1], texts[2]));
        if (!done.ok)
            return writeFailure(c);
    }
    return Outcome::Done;
}

Listed listedBindings(const Seal& seal)
{
    Listed out;
    if (const std::optional<entry_list::Items> items = entry_list::parse(seal.list))
        for (const entry_list::Item& item : *items)
            out[item.number].push_back(identityBinding(item.uid, item.version));
    return out;
}

CacheForRewrite::CacheForRewrite(store::Connection& c) : c_(c)
{
    const store::Result was = c_.query(store::sql::cacheSize());
    was_ = store::readAsText(was.read(1));
    if (!was_.empty())
        c_.execute(store::sql::cacheSize(kRewriteCacheKiB));
}

CacheForRewrite::~CacheForRewrite()
{
    if (!was_.empty())
        c_.execute(store::sql::cacheSize(was_));
}

RowIdentities rowIdentities(store::Connection& c, const std::string& user)
{
    RowIdentities out;
    const entry_ids::Resolved resolved = entry_ids::resolve(c, user);
    if (resolved.outcome != Outcome::Done) {
        out.outcome = resolved.outcome;
        return out;
    }
    out.stored = resolved.stored;
    out.items.reserve(resolved.entries.size());
    out.bindings.reserve(resolved.entries.size());
    for (const entry_ids::Identity& id : resolved.entries) {
        out.items.push_back({id.uid, id.version, id.number});
        out.bindings.push_back(identityBinding(id.uid, id.version));
    }
    return out;
}

ListRead readList(const std::string& user, const Seal& seal, const DataKey& key)
{
    ListRead out;
    std::optional<entry_list::Items> items = entry_list::verify(key, user, seal.list);
    if (!items)
        out.outcome = Outcome::Damaged;
    else
        out.items = std::move(*items);
    return out;
}

ListRead readBookList(const std::string& user, const BookKey& book)
{
    if (book.key == nullptr || !book.seal.bound())
        return {};
    ListRead out = readList(user, book.seal, *book.key);
    out.bound = true;
    return out;
}

Outcome saveList(store::Connection& c, const std::string& user, const DataKey& key, entry_list::Items items)
{
    const store::ExecResult done =
        c.execute(store::sql::keyCheckUpdate(user, entry_list::column(key, user, keyCheck(key), std::move(items))));
    if (!done.ok)
        return writeFailure(c);
    return done.changes == 1 ? Outcome::Done : Outcome::Damaged;
}

const DataKey* keyFor(const std::string& user, const Seal& seal)
{
    return seal.on ? keyring::find(user, seal.check) : nullptr;
}

BookKey bookKey(store::Connection& c, const std::string& user)
{
    Seal seal = readSeal(c, user);
    if (seal.outcome != Outcome::Done)
        return {seal.outcome, nullptr, {}};
    const DataKey* key = keyFor(user, seal);
    if (seal.on && key == nullptr)
        return {Outcome::Unreadable, nullptr, {}};
    return {Outcome::Done, key, std::move(seal)};
}

Outcome openWithPassword(const std::string& user, const Seal& seal, const std::string& password)
{
    // No floor: a cost lowered in both rows derives another check value (a wrong password), and
    // the program makes every mark at its own cost.
    OpenedBook book = openSignIn(user, seal.mark, seal.wrapped, password, kLeastCost);
    switch (book.outcome) {
    case BookOpening::Opened:
        // A check that names another key is as damaged as a key that does not open.
        if (keyCheck(*book.key) != seal.check)
            return Outcome::Damaged;
        keyring::keep(user, std::move(*book.key));
        return Outcome::Done;
    case BookOpening::WrongPassword:
        return Outcome::WrongPassword;
    case BookOpening::Damaged:
        return Outcome::Damaged;
    case BookOpening::NoMemory:
        break;
    }
    return Outcome::Refused;
}

bool dropKey(store::Connection& c, const std::string& user)
{
    if (!store::tableExistsExactly(c, store::sql::kKeysTable))
        return c.lastFailure() == store::Failure::None;
    if (!c.execute(store::sql::keyDelete(user)).ok)
        return false;
    const store::Result left = c.query(store::sql::keyCount());
    if (left.isFailure())
        return false;
    return left.read(1).number != 0 || c.execute(store::sql::keysTableDrop()).ok;
}

SecureDelete::SecureDelete(store::Connection& c) : c_(c)
{
    // Some builds of the library have it on already; it is left as it was found.
    const store::Result was = c_.query(store::sql::secureDelete());
    wasOn_ = store::readAsText(was.read(1)) != "0";
    if (!wasOn_)
        c_.execute(store::sql::secureDelete(true));
}

SecureDelete::~SecureDelete()
{
    if (!wasOn_)
        c_.execute(store::sql::secureDelete(false));
}

}  // namespace internal

void setSealingCost(PwhashCost cost)
{
    const std::lock_guard lock(costGuard());
    currentCost() = cost;
    tuning() = false;
}

PwhashCost sealingCost()
{
    PwhashCost cost;
    {
        const std::lock_guard lock(costGuard());
        if (!tuning())
            return currentCost();
        cost = currentCost();
    }
    cost.ops = tunedOps(cost.memBytes);
    return cost;
}

void signOut()
{
    keyring::forgetAll();
}

Protection isProtected(store::Connection& c, const std::string& name)
{
    Protection out;
    const UserRow row = lookUp(c, name);
    if (row.outcome != Outcome::Done) {
        out.outcome = row.outcome;
        return out;
    }
    const Seal seal = readSeal(c, name);
    out.outcome = seal.outcome;
    out.on = seal.on;
    return out;
}

namespace {

Outcome protect(store::Connection& c, const std::string& name, const std::string& current,
                const std::string& newPassword, bool newOne)
{
    const UserRow row = lookUp(c, name);
    if (row.outcome != Outcome::Done)
        return row.outcome;
    const Seal seal = readSeal(c, name);
    if (seal.outcome != Outcome::Done || seal.on)
        return seal.outcome;
    if (current.empty())
        return Outcome::EmptyPassword;
    if (current != row.password1)
        return Outcome::WrongPassword;
    if (newPassword.empty())
        return Outcome::EmptyPassword;
    // The current password lies in the file in plain text, and in every copy made of it.
    if (newOne && newPassword == current)
        return Outcome::SamePassword;

    // The derivation takes a good part of a second: outside the write lock.
    const DataKey key = DataKey::random();
    const std::optional<BookSeal> made = sealFor(key, name, newPassword);
    if (!made)
        return Outcome::Refused;

    Transaction t(c);
    if (!t.begun())
        return writeFailure(c);
    if (const Outcome same = stillAsRead(c, name, row, seal); same != Outcome::Done)
        return same;
    // An identity derived from the plain cells would let anyone check a guess of them.
    if (const Outcome o = entry_ids::reissue(c, name); o != Outcome::Done)
        return o;

    // Each cell is bound to its entry's identity; one the table does not hold yet is random, never
    // derived from the plain cells, and is kept by the book's list alone.
    RowIdentities ids = rowIdentities(c, name);
    if (ids.outcome != Outcome::Done)
        return ids.outcome;
    for (std::size_t i = 0; i < ids.items.size(); ++i) {
        if (ids.stored[i])
            continue;
        ids.items[i].uid = entry_ids::fresh().uid;
        ids.items[i].version = 1;
        ids.bindings[i] = identityBinding(ids.items[i].uid, 1);
    }

    // The plain texts are overwritten where they lay, not left in free space.
    const SecureDelete wipe(c);
    if (const Outcome sealed = resealRows(c, name, nullptr, &key, nullptr, &ids.bindings); sealed != Outcome::Done)
        return sealed;
    if (!c.execute(store::sql::keysTableCreate()).ok
        || !c.execute(store::sql::keyInsert(name, made->wrapped, keyCheck(key))).ok)
        return writeFailure(c);
    if (const Outcome o = saveList(c, name, key, std::move(ids.items)); o != Outcome::Done)
        return o;
    const store::ExecResult set = c.execute(store::sql::passwordUpdate(made->mark, made->mark, name));
    if (!set.ok || set.changes < 1 || !t.commit())
        return writeFailure(c);
    return Outcome::Done;
}

}  // namespace

Outcome protectUser(store::Connection& c, const std::string& name, const std::string& password)
{
    return protect(c, name, password, password, false);
}

Outcome protectUser(store::Connection& c, const std::string& name, const std::string& current,
                    const std::string& newPassword)
{
    return protect(c, name, current, newPassword, true);
}

Outcome unprotectUser(store::Connection& c, const std::string& name, const std::string& password)
{
    return unprotectUser(c, name, password, nullptr);
}

Outcome unprotectUser(store::Connection& c, const std::string& name, const std::string& password,
                      std::vector<std::string>* lost)
{
    const UserRow row = lookUp(c, name);
    if (row.outcome != Outcome::Done)
        return row.outcome;
    const Seal seal = readSeal(c, name);
    if (seal.outcome != Outcome::Done || !seal.on)
        return seal.outcome;
    if (const Outcome opened = openWithPassword(name, seal, password); opened != Outcome::Done)
        return opened;
    const DataKey* key = keyFor(name, seal);
    if (key == nullptr)
        return Outcome::Damaged;

    Transaction t(c);
    if (!t.begun())
        return writeFailure(c);
    if (const Outcome same = stillAsRead(c, name, row, seal); same != Outcome::Done)
        return same;

    // Each row opens as the identity it has (stored, or kept by the list alone); the list itself is
    // not needed here, so that a book whose list was harmed can still be taken out.
    const Listed listed = listedBindings(seal);
    if (const Outcome opened = resealRows(c, name, key, nullptr, seal.bound() ? &listed : nullptr, nullptr, lost);
        opened != Outcome::Done)
        return opened;
    const store::ExecResult set = c.execute(store::sql::passwordUpdate(password, password, name));
    if (!set.ok || set.changes < 1 || !dropKey(c, name) || !t.commit())
        return writeFailure(c);
    keyring::forget(name);
    return Outcome::Done;
}

}  // namespace accounts
