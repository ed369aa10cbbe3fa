// SPDX-License-Identifier: GPL-3.0-or-later
// Protected books in the store: the seal a user's book is under, the keys this process opened, and
// turning a book into a protected one and back.
#include "accounts/protection.h"

#include "accounts/entry_ids.h"
#include "accounts/internal.h"
#include "accounts/keyring.h"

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
    if (now.password1 != row.password1 || sealNow.on != seal.on || sealNow.wrapped != seal.wrapped)
        return Outcome::ChangedMeanwhile;
    return ownTable(c, name);
}

}  // namespace

namespace internal {

Seal readSeal(store::Connection& c, const std::string& user)
{
    Seal seal;
    // Most stores have never held a protected book: no table, nothing sealed.
    if (!store::tableExistsExactly(c, store::sql::kKeysTable)) {
        seal.outcome = fromFailure(c.lastFailure());
        return seal;
    }
    const store::Result found = c.query(store::sql::keyLookup(user));
    if (found.isFailure()) {
        seal.outcome = readFailure(c);
        return seal;
    }
    if (found.atEnd())
        return seal;
    seal.on = true;
    seal.wrapped = store::readAsText(found.read(1));
    seal.check = store::readAsText(found.read(2));
    return seal;
}

const DataKey* keyFor(const std::string& user, const Seal& seal)
{
    return seal.on ? keyring::find(user, seal.check) : nullptr;
}

BookKey bookKey(store::Connection& c, const std::string& user)
{
    const Seal seal = readSeal(c, user);
    if (seal.outcome != Outcome::Done)
        return {seal.outcome, nullptr};
    const DataKey* key = keyFor(user, seal);
    if (seal.on && key == nullptr)
        return {Outcome::Unreadable, nullptr};
    return {Outcome::Done, key};
}

Outcome openWithPassword(const std::string& user, const std::string& verifier, const Seal& seal,
                         const std::string& password)
{
    OpenedBook book = openBook(verifier, seal.wrapped, password);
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
}

PwhashCost sealingCost()
{
    const std::lock_guard lock(costGuard());
    return currentCost();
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

Outcome protectUser(store::Connection& c, const std::string& name, const std::string& password)
{
    const UserRow row = lookUp(c, name);
    if (row.outcome != Outcome::Done)
        return row.outcome;
    const Seal seal = readSeal(c, name);
    if (seal.outcome != Outcome::Done || seal.on)
        return seal.outcome;
    if (password.empty())
        return Outcome::EmptyPassword;
    if (password != row.password1)
        return Outcome::WrongPassword;

    // The derivations take a good part of a second: outside the write lock.
    const PwhashCost cost = sealingCost();
    const DataKey key = DataKey::random();
    const std::string verifier = makeVerifier(password, cost);
    const std::string wrapped = wrapDataKey(key, password, cost);
    if (verifier.empty() || wrapped.empty())
        return Outcome::Refused;

    Transaction t(c);
    if (!t.begun())
        return writeFailure(c);
    if (const Outcome same = stillAsRead(c, name, row, seal); same != Outcome::Done)
        return same;
    // An identity derived from the plain cells would let anyone check a guess of them.
    if (const Outcome o = entry_ids::reissue(c, name); o != Outcome::Done)
        return o;

    // The plain texts are overwritten where they lay, not left in free space.
    const SecureDelete wipe(c);
    store::Result rows = c.query(store::sql::entryRows(name));
    if (rows.isFailure())
        return readFailure(c);
    for (; !rows.atEnd(); rows.moveNext()) {
        const std::string number = store::readAsText(rows.read(2));
        const store::ExecResult sealed = c.execute(store::sql::entryRowUpdate(
            name, store::readAsText(rows.read(1)), sealCell(key, number, Column::Account, store::readAsText(rows.read(3))),
            sealCell(key, number, Column::Password, store::readAsText(rows.read(4))),
            sealCell(key, number, Column::Note, store::readAsText(rows.read(5)))));
        if (!sealed.ok)
            return writeFailure(c);
    }
    if (!c.execute(store::sql::keysTableCreate()).ok || !c.execute(store::sql::keyInsert(name, wrapped, keyCheck(key))).ok)
        return writeFailure(c);
    const store::ExecResult set = c.execute(store::sql::passwordUpdate(verifier, verifier, name));
    if (!set.ok || set.changes < 1 || !t.commit())
        return writeFailure(c);
    return Outcome::Done;
}

Outcome unprotectUser(store::Connection& c, const std::string& name, const std::string& password)
{
    const UserRow row = lookUp(c, name);
    if (row.outcome != Outcome::Done)
        return row.outcome;
    const Seal seal = readSeal(c, name);
    if (seal.outcome != Outcome::Done || !seal.on)
        return seal.outcome;
    if (const Outcome opened = openWithPassword(name, row.password1, seal, password); opened != Outcome::Done)
        return opened;
    const DataKey* key = keyFor(name, seal);
    if (key == nullptr)
        return Outcome::Damaged;

    Transaction t(c);
    if (!t.begun())
        return writeFailure(c);
    if (const Outcome same = stillAsRead(c, name, row, seal); same != Outcome::Done)
        return same;

    store::Result rows = c.query(store::sql::entryRows(name));
    if (rows.isFailure())
        return readFailure(c);
    for (; !rows.atEnd(); rows.moveNext()) {
        const std::string number = store::readAsText(rows.read(2));
        std::optional<SecureBuffer> texts[3];
        for (int i = 0; i < 3; ++i) {
            const store::Result::CellView cell = rows.view(3 + i);
            if (cell.kind != store::Kind::Text
                || !(texts[i] = openCell(*key, number, static_cast<Column>(i + 1), cell.text)))
                return Outcome::Damaged;  // rolled back: nothing written
        }
        const store::ExecResult plain = c.execute(store::sql::entryRowUpdate(
            name, store::readAsText(rows.read(1)), std::string(texts[0]->view()), std::string(texts[1]->view()),
            std::string(texts[2]->view())));
        if (!plain.ok)
            return writeFailure(c);
    }
    const store::ExecResult set = c.execute(store::sql::passwordUpdate(password, password, name));
    if (!set.ok || set.changes < 1 || !dropKey(c, name) || !t.commit())
        return writeFailure(c);
    keyring::forget(name);
    return Outcome::Done;
}

}  // namespace accounts
