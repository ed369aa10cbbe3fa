// SPDX-License-Identifier: GPL-3.0-or-later
// The account core's actions. Entry reads and writes go through the few helpers at the top
// (ownTable, the listing loop, changeChecked), so whatever is done to entry texts on their way in
// or out is done in one place.
#include "accounts/accounts.h"

#include "accounts/entry_ids.h"
#include "accounts/internal.h"
#include "accounts/protection.h"
#include "accounts/sealing.h"
#include "accounts/keyring.h"
#include "accounts/merge.h"

#include "store/ascii.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <functional>
#include <optional>

namespace accounts {

using namespace internal;

store::Failure storeFailure(Outcome outcome)
{
    if (outcome == Outcome::Done)
        return store::Failure::None;
    if (const std::optional<store::Problem> p = store::problemOf(outcome))
        return store::carrying<store::Failure>(*p).value_or(store::Failure::Refused);
    return store::Failure::Refused;
}

namespace {

// A user listed whose name equals `name` with ASCII letter case folded: that user's entry table
// would be the new user's, so the name counts as taken even when the user has no table.
bool userNameCollides(store::Connection& c, const std::string& name)
{
    const std::string folded = store::foldAscii(name);
    for (store::Result r = c.query(store::sql::userList()); !r.atEnd(); r.moveNext())
        if (store::foldAscii(store::readAsText(r.read(1))) == folded)
            return true;
    return false;
}

// What changeChecked does to the entries, for their identities.
enum class Change { Entry, Deletion, DeletionOfAll };

// The new texts of a change (account, password, note).
using NewTexts = std::array<const std::string*, 3>;

// Runs `statement` on the user's own table under the write lock; with `shown`, only while every
// row under the entry's number still holds the texts shown. The entries' identities are kept in
// the same transaction; a changed entry's next versions are known before the statement is built.
// Numbers are given out again (largest + 1), so another copy of the program may have deleted the
// entry the user saw and added one that took its number.
// A protected book's texts are opened for the comparison (a text that does not open is damage)
// and the statement is built with the book's key (nullptr for a plain book). In a book of the
// current format every row is rewritten on its own (`newTexts`, sealed for its identity's next
// version), and the book's list follows; a row that is not as the list names it is damage.
Outcome changeChecked(store::Connection& c, const std::string& user, const Entry* shown, Change change,
                      const NewTexts& newTexts,
                      const std::function<std::string(const DataKey* key, const entry_ids::Versions& next)>& statement)
{
    Transaction t(c);
    if (!t.begun())
        return writeFailure(c);
    if (const Outcome own = ownTable(c, user); own != Outcome::Done)
        return own;
    const BookKey book = bookKey(c, user);
    if (book.outcome != Outcome::Done)
        return book.outcome;
    const DataKey* key = book.key;
    ListRead list = readBookList(user, book);
    if (list.outcome != Outcome::Done)
        return list.outcome;
    const bool bound = list.bound;
    std::size_t rowsShown = 0;
    // Per row of a bound book: its rowid and the list's item it opened as.
    std::vector<std::pair<std::string, std::size_t>> matched;
    if (shown != nullptr) {
        store::Result stored = c.query(store::sql::entryRowsUnder(user, shown->number));
        if (stored.isFailure())
            return readFailure(c);
        if (stored.atEnd())
            return Outcome::NoSuchEntry;
        rowsShown = stored.rowCount();
        const std::string* const texts[3] = {&shown->account, &shown->password, &shown->note};
        std::vector<bool> taken(list.items.size(), false);
        for (; !stored.atEnd(); stored.moveNext()) {
            if (key == nullptr) {
                for (int i = 0; i < 3; ++i)
                    if (store::readAsText(stored.read(i + 3)) != *texts[i])
                        return Outcome::ChangedMeanwhile;
                continue;
            }
            const auto opensAs = [&](const std::string& binding) -> std::optional<bool> {
                bool same = true;
                for (int i = 0; i < 3; ++i) {
                    const store::Result::CellView cell = stored.view(i + 3);
                    const std::optional<SecureBuffer> opened =
                        cell.kind == store::Kind::Text
                            ? openCell(*key, user, binding, static_cast<Column>(i + 1), cell.text)
                            : std::nullopt;
                    if (!opened)
                        return std::nullopt;
                    same = same && opened->view() == *texts[i];
                }
                return same;
            };
            std::optional<bool> same;
            if (!bound) {
                same = opensAs(shown->number);
            } else {
                for (std::size_t i = 0; i < list.items.size() && !same; ++i) {
                    if (taken[i] || list.items[i].number != shown->number)
                        continue;
                    same = opensAs(identityBinding(list.items[i].uid, list.items[i].version));
                    if (same) {
                        taken[i] = true;
                        matched.emplace_back(store::readAsText(stored.read(1)), i);
                    }
                }
            }
            if (!same)
                return Outcome::Damaged;
            if (!*same)
                return Outcome::ChangedMeanwhile;
        }
    }
    // Rows a build without identities wrote take theirs before anything is recorded; a book
    // emptied whole is matched row by row, so that every entry leaves its tombstone.
    if (const Outcome o = entry_ids::adopt(
            c, user, change == Change::DeletionOfAll ? entry_ids::Adoption::Always : entry_ids::Adoption::WhenNeeded);
        o != Outcome::Done)
        return o;
    // Also for a deletion: an entry an older build added takes its identity first, to leave a tombstone.
    entry_ids::Versions next;
    if (change != Change::DeletionOfAll) {
        next = entry_ids::nextVersions(c, user, shown->number, rowsShown);
        if (next.outcome != Outcome::Done)
            return next.outcome;
    }
    if (bound && change == Change::Entry) {
        for (const auto& [rowid, i] : matched) {
            entry_list::Item& item = list.items[i];
            ++item.version;
            const std::string binding = identityBinding(item.uid, item.version);
            const store::ExecResult done = c.execute(store::sql::entryRowUpdate(
                user, rowid, sealCell(*key, user, binding, Column::Account, *newTexts[0]),
                sealCell(*key, user, binding, Column::Password, *newTexts[1]),
                sealCell(*key, user, binding, Column::Note, *newTexts[2])));
            if (!done.ok)
                return writeFailure(c);
        }
    } else {
        const store::ExecResult done = c.execute(statement(key, next));
        if (!done.ok)
            return writeFailure(c);
        if (shown != nullptr && done.changes == 0)
            return Outcome::NoSuchEntry;
    }
    if (bound) {
        if (change == Change::DeletionOfAll) {
            list.items.clear();
        } else if (change == Change::Deletion) {
            std::vector<bool> gone(list.items.size(), false);
            for (const auto& m : matched)
                gone[m.second] = true;
            entry_list::Items kept;
            for (std::size_t i = 0; i < list.items.size(); ++i)
                if (!gone[i])
                    kept.push_back(std::move(list.items[i]));
            list.items = std::move(kept);
        }
        if (const Outcome o = saveList(c, user, *key, std::move(list.items)); o != Outcome::Done)
            return o;
    }
    Outcome recorded = Outcome::Done;
    switch (change) {
    case Change::Entry:
        recorded = entry_ids::recordChange(c, user, shown->number,
                                           next.next.empty() ? entry_ids::nowMs() : next.next.front().changed);
        break;
    case Change::Deletion:
        recorded = entry_ids::recordDelete(c, user, shown->number);
        break;
    case Change::DeletionOfAll:
        recorded = entry_ids::recordDeleteAll(c, user);
        break;
    }
    if (recorded != Outcome::Done)
        return recorded;
    if (!t.commit())
        return writeFailure(c);
    return Outcome::Done;
}

// Numbers told, each once, in the order met.
void tell(std::vector<std::string>& told, const std::string& number)
{
    if (std::find(told.begin(), told.end(), number) == told.end())
        told.push_back(number);
}

// A row of a book of the current format that none of its listed identities opens: true when each
// of its cells still opens as an identity the program gave out (an older version of a listed
// entry, a listed entry it doubles, the identity the table keeps under its number, or a deleted
// entry), so that it was put back or doubled rather than spoilt. Bounded: a row of the program's
// making is found among the last versions.
bool opensAsOlder(store::Connection& c, const std::string& user, const DataKey& key, const std::string& number,
                  const store::Result& row, const std::vector<const entry_list::Item*>& listed)
{
    constexpr std::int64_t kVersionsTried = 64;
    constexpr std::int64_t kDeletedVersionsTried = 4;
    std::vector<std::string> bindings;
    const auto add = [&](const std::string& uid, std::int64_t newest, std::int64_t tried) {
        for (std::int64_t v = newest; v >= 1 && v > newest - tried; --v)
            bindings.push_back(identityBinding(uid, v));
    };
    for (const entry_list::Item* item : listed)
        add(item->uid, item->version, kVersionsTried);
    for (const entry_ids::Identity& id : entry_ids::byNumber(c, user, number).ids)
        add(id.uid, id.version, kVersionsTried);
    // A deleted entry put back: its tombstone's version is the one after its last cells.
    for (const entry_ids::Identity& id : entry_ids::listAll(c, user).ids)
        if (id.deleted)
            add(id.uid, id.version - 1, kDeletedVersionsTried);
    for (int column = 2; column <= 4; ++column) {
        const store::Result::CellView cell = row.view(column);
        if (cell.kind != store::Kind::Text)
            return false;
        const bool opens = std::any_of(bindings.begin(), bindings.end(), [&](const std::string& binding) {
            return openCell(key, user, binding, static_cast<Column>(column - 1), cell.text).has_value();
        });
        if (!opens)
            return false;
    }
    return true;
}

// A protected book's listing: every cell is opened before the reader sees a row, so a text that
// does not open lists nothing (Damaged) rather than part of the book. The opened texts lie in one
// locked buffer that is wiped when the listing ends. `items`: the book's checked list (cells bound
// to identities), or nullptr (an earlier format: cells bound to numbers, no list).
Outcome listSealed(store::Connection& c, store::Result& result, const std::string& user, const DataKey& key,
                   const entry_list::Items* items, EntryReader& reader, std::vector<std::string>* spoilt,
                   std::vector<std::string>* changed)
{
    OpenedTexts texts(result.textBytes());
    std::vector<std::string> numbers;
    numbers.reserve(result.rowCount());
    std::unordered_map<std::string, std::vector<std::size_t>> listedUnder;
    std::vector<bool> taken;
    if (items != nullptr) {
        listedUnder.reserve(items->size());
        for (std::size_t i = 0; i < items->size(); ++i)
            listedUnder[(*items)[i].number].push_back(i);
        taken.assign(items->size(), false);
    }
    std::vector<std::string>* const toldChanged = changed != nullptr ? changed : spoilt;
    const std::vector<std::size_t> none;
    for (; !result.atEnd(); result.moveNext()) {
        const store::Result::CellView number = result.view(1);
        const std::string numberText =
            number.kind == store::Kind::Int ? std::to_string(number.number) : std::string(number.text);
        const std::size_t rowStart = texts.count();
        const auto openRow = [&](const std::string& binding) {
            for (int column = 2; column <= 4; ++column) {
                const store::Result::CellView cell = result.view(column);
                if (cell.kind != store::Kind::Text
                    || !texts.open(key, user, binding, static_cast<Column>(column - 1), cell.text)) {
                    texts.truncate(rowStart);
                    return false;
                }
            }
            return true;
        };
        if (items == nullptr) {
            if (openRow(numberText)) {
                numbers.push_back(numberText);
                continue;
            }
            if (spoilt == nullptr)
                return Outcome::Damaged;
            // This entry alone is lost: what of it opened is forgotten, the others are listed.
            spoilt->push_back(numberText);
            continue;
        }
        const auto found = listedUnder.find(numberText);
        const std::vector<std::size_t>& candidates = found != listedUnder.end() ? found->second : none;
        bool checked = false;
        for (const std::size_t i : candidates) {
            if (!taken[i] && openRow(identityBinding((*items)[i].uid, (*items)[i].version))) {
                taken[i] = checked = true;
                break;
            }
        }
        if (checked) {
            numbers.push_back(numberText);
            continue;
        }
        if (spoilt == nullptr)
            return Outcome::Damaged;
        std::vector<const entry_list::Item*> listed;
        for (const std::size_t i : candidates)
            listed.push_back(&(*items)[i]);
        tell(opensAsOlder(c, user, key, numberText, result, listed) ? *toldChanged : *spoilt, numberText);
    }
    // Entries the list names that the book no longer holds were removed outside the program.
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (taken[i])
            continue;
        if (toldChanged == nullptr)
            return Outcome::Damaged;
        tell(*toldChanged, (*items)[i].number);
    }
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < texts.count(); ++i)
        bytes += texts[i].size();
    reader.reserve(numbers.size(), bytes);
    for (std::size_t row = 0; row < numbers.size(); ++row)
        reader.row({numbers[row], texts[row * 3], texts[row * 3 + 1], texts[row * 3 + 2]});
    return Outcome::Done;
}

}  // namespace

Outcome listEntries(store::Connection& c, const std::string& user, EntryReader& reader,
                    std::vector<std::string>* spoilt, std::vector<std::string>* changed);

// ---- Users ----

Outcome checkSignIn(store::Connection& c, const std::string& name, const std::string& password)
{
    // Whoever signs in now, the book opened before has been left.
    keyring::forgetAll();
    const store::Result found = c.query(store::sql::userLookup(name));
    if (found.isFailure()) {
        // Not knowing is not "no such user".
        const Outcome o = readFailure(c);
        return o == Outcome::Refused ? Outcome::Unreadable : o;
    }
    if (store::readAsText(found.read("username")) != name)
        return Outcome::NoSuchUser;
    if (name.empty())
        return Outcome::EmptyName;
    const std::string stored = store::readAsText(found.read("password1"));
    const Seal seal = readSeal(c, name);
    if (seal.outcome != Outcome::Done)
        return seal.outcome == Outcome::Refused ? Outcome::Unreadable : seal.outcome;
    if (seal.on)
        return openWithPassword(name, seal, password);
    if (password != stored)
        return Outcome::WrongPassword;
    if (password.empty())
        return Outcome::EmptyPassword;
    return Outcome::Done;
}

Outcome checkPassword(store::Connection& c, const std::string& name, const std::string& password)
{
    const store::Result found = c.query(store::sql::userLookup(name));
    if (found.isFailure())
        return readFailure(c);
    if (found.atEnd())
        return Outcome::NoSuchUser;
    const std::string stored = store::readAsText(found.read("password1"));
    const Seal seal = readSeal(c, name);
    if (seal.outcome != Outcome::Done)
        return seal.outcome;
    if (seal.on)
        return openWithPassword(name, seal, password);
    return stored == password ? Outcome::Done : Outcome::WrongPassword;
}

UserList listUsers(store::Connection& c)
{
    UserList out;
    store::Result users = c.query(store::sql::userList());
    if (users.isFailure()) {
        out.outcome = readFailure(c);
        return out;
    }
    out.names.reserve(users.rowCount());
    for (; !users.atEnd(); users.moveNext())
        out.names.push_back(store::readRequiringText(users.read(1)));
    orderUserNames(out.names);
    return out;
}

namespace {

Creation create(store::Connection& c, const std::string& name, const std::string& password,
                const std::string& repeated, bool protect)
{
    const store::Result found = c.query(store::sql::userLookup(name));
    // A lookup that could not read the store does not make the name free.
    const store::Failure lookup = found.isFailure() ? c.lastFailure() : store::Failure::None;
    const std::string storedName = store::readAsText(found.read("username"));
    const bool taken = !name.empty() && (store::tableNameCollides(c, name) || userNameCollides(c, name));

    Creation out;
    if (name.empty()) {
        out.outcome = Outcome::EmptyName;
        return out;
    }
    if (password != repeated) {
        out.outcome = Outcome::PasswordsDiffer;
        return out;
    }
    // A name whose table would be another user's table (or the user directory) is taken too.
    if (name == storedName || taken) {
        out.outcome = Outcome::NameTaken;
        return out;
    }
    if (const store::NameCheck check = store::checkNewUserName(name); check != store::NameCheck::Ok) {
        out.outcome = Outcome::NameRefused;
        out.reason = check;
        return out;
    }
    if (password.empty()) {
        out.outcome = Outcome::EmptyPassword;
        return out;
    }
    if (const Outcome o = fromFailure(lookup); isStoreProblem(o)) {
        out.outcome = o;
        return out;
    }
    // A protected user's row holds the book's mark instead of the password; derived before the lock.
    std::optional<DataKey> key;
    std::string verifier, wrapped;
    if (protect) {
        key = DataKey::random();
        const std::optional<BookSeal> made = sealFor(*key, name, password);
        if (!made) {
            out.outcome = Outcome::Refused;
            return out;
        }
        verifier = made->mark;
        wrapped = made->wrapped;
    }
    Transaction t(c);
    const auto failed = [&] {
        out.outcome = writeFailure(c);
        return out;
    };
    if (!t.begun())
        return failed();
    const store::ExecResult row = c.execute(
        store::sql::userInsert(name, protect ? verifier : password, protect ? verifier : repeated));
    if (!row.ok || row.changes != 1)
        return failed();
    if (!c.execute(store::sql::entryTableCreate(name)).ok)
        return failed();
    // A key left under this name (put there by hand, or by a copy that dropped the user without
    // it) must not seal the new user's book.
    if (!dropKey(c, name))
        return failed();
    if (protect
        && (!c.execute(store::sql::keysTableCreate()).ok
            || !c.execute(store::sql::keyInsert(name, wrapped, keyCheck(*key))).ok
            || saveList(c, name, *key, {}) != Outcome::Done))
        return failed();
    if (!recordUser(c, name, false))
        return failed();
    if (!t.commit())
        return failed();
    return out;
}

}  // namespace

Creation createUser(store::Connection& c, const std::string& name, const std::string& password,
                    const std::string& repeated)
{
    return create(c, name, password, repeated, false);
}

Creation createProtectedUser(store::Connection& c, const std::string& name, const std::string& password,
                             const std::string& repeated)
{
    return create(c, name, password, repeated, true);
}

Outcome deleteUser(store::Connection& c, const std::string& name)
{
    Transaction t(c);
    if (!t.begun())
        return writeFailure(c);
    // Only a name that could be a user's owns a table: deleting Bob never drops bob's, and the
    // user directory is never dropped.
    bool ownsTable = false;
    if (store::checkNewUserName(name) == store::NameCheck::Ok) {
        ownsTable = store::objectExistsExactly(c, name);
        if (!ownsTable && c.lastFailure() != store::Failure::None)
            return readFailure(c);
    }
    const store::ExecResult row = c.execute(store::sql::userDelete(name));
    if (!row.ok)
        return writeFailure(c);
    if (row.changes < 1)
        return Outcome::NoSuchUser;
    // The entries' stored identities become tombstones. A book never written since identities
    // came has none stored and leaves nothing under the name.
    if (const Outcome o = entry_ids::recordDeleteAll(c, name); o != Outcome::Done)
        return o;
    if (ownsTable && !c.execute(store::sql::entryTableDrop(name)).ok)
        return writeFailure(c);
    // A protected user's wrapped key goes with the book.
    if (!dropKey(c, name))
        return writeFailure(c);
    if (!recordUser(c, name, true))
        return writeFailure(c);
    if (!t.commit())
        return writeFailure(c);
    keyring::forget(name);
    return Outcome::Done;
}

Outcome checkNewPassword(const std::string& password, const std::string& repeated)
{
    if (password != repeated)
        return Outcome::PasswordsDiffer;
    if (password.empty())
        return Outcome::EmptyPassword;
    return Outcome::Done;
}

Outcome setPassword(store::Connection& c, const std::string& name, const std::string& password,
                    const std::string& repeated)
{
    if (const Outcome o = checkNewPassword(password, repeated); o != Outcome::Done)
        return o;
    // A protected book gets a new data key under the new password, so that the old password with
    // an old key row (from any copy) opens nothing written from now on. The derivation runs before
    // the lock, with the key opened at sign-in.
    const Seal before = readSeal(c, name);
    if (before.outcome != Outcome::Done)
        return before.outcome;
    std::optional<DataKey> newKey;
    std::optional<BookSeal> made;
    if (before.on) {
        if (keyFor(name, before) == nullptr)
            return Outcome::Unreadable;
        newKey = DataKey::random();
        made = sealFor(*newKey, name, password);
        if (!made)
            return Outcome::Refused;
    }
    Transaction t(c);
    if (!t.begun())
        return writeFailure(c);
    const Seal now = readSeal(c, name);
    if (now.outcome != Outcome::Done)
        return now.outcome;
    if (now.on != before.on || now.wrapped != before.wrapped || now.mark != before.mark)
        return Outcome::ChangedMeanwhile;
    // The old mark, wrapped key and sealed texts are not left in free space, where the old
    // password would still open them.
    std::optional<SecureDelete> wipe;
    RowIdentities rows;
    if (before.on) {
        wipe.emplace(c);
        const DataKey* oldKey = keyFor(name, now);
        if (oldKey == nullptr)
            return Outcome::Unreadable;
        if (const Outcome o = ownTable(c, name); o != Outcome::Done)
            return o;
        // Each row is sealed again as the identity it opens as. A book of an earlier format moves
        // to the current one here, its list made of the book as it stands; a book of the current
        // format keeps its list as it was, so that what it tells is still told.
        Listed listed;
        if (now.bound()) {
            const ListRead list = readList(name, now, *oldKey);
            if (list.outcome != Outcome::Done)
                return list.outcome;
            rows.items = list.items;
            listed = listedBindings(now);
        } else {
            rows = rowIdentities(c, name);
            if (rows.outcome != Outcome::Done)
                return rows.outcome;
        }
        if (const Outcome resealed = resealRows(c, name, oldKey, &*newKey, now.bound() ? &listed : nullptr,
                                                now.bound() ? nullptr : &rows.bindings);
            resealed != Outcome::Done)
            return resealed;
    }
    const store::ExecResult r = c.execute(
        store::sql::passwordUpdate(before.on ? made->mark : password, before.on ? made->mark : repeated, name));
    if (!r.ok)
        return writeFailure(c);
    if (r.changes < 1)
        return Outcome::NoSuchUser;
    if (before.on
        && (!c.execute(store::sql::keyDelete(name)).ok
            || !c.execute(store::sql::keyInsert(name, made->wrapped, keyCheck(*newKey))).ok))
        return writeFailure(c);
    if (before.on)
        if (const Outcome o = saveList(c, name, *newKey, std::move(rows.items)); o != Outcome::Done)
            return o;
    if (!recordUser(c, name, false))
        return writeFailure(c);
    if (!t.commit())
        return writeFailure(c);
    if (before.on)
        keyring::keep(name, std::move(*newKey));
    return Outcome::Done;
}

// ---- Entries ----

Outcome listEntries(store::Connection& c, const std::string& user, EntryReader& reader)
{
    return listEntries(c, user, reader, nullptr, nullptr);
}

Outcome listEntries(store::Connection& c, const std::string& user, EntryReader& reader,
                    std::vector<std::string>& spoilt)
{
    return listEntries(c, user, reader, &spoilt, nullptr);
}

Outcome listEntries(store::Connection& c, const std::string& user, EntryReader& reader,
                    std::vector<std::string>& spoilt, std::vector<std::string>& changed)
{
    return listEntries(c, user, reader, &spoilt, &changed);
}

Outcome listEntries(store::Connection& c, const std::string& user, EntryReader& reader,
                    std::vector<std::string>* spoilt, std::vector<std::string>* changed)
{
    if (const Outcome own = ownTable(c, user); own != Outcome::Done)
        return own;
    const BookKey book = bookKey(c, user);
    if (book.outcome != Outcome::Done)
        return book.outcome;
    const DataKey* key = book.key;
    store::Result result = c.query(store::sql::entryListing(user));
    if (result.isFailure())
        return readFailure(c);
    const ListRead list = readBookList(user, book);
    if (list.outcome != Outcome::Done)
        return list.outcome;
    if (list.bound)
        return listSealed(c, result, user, *key, &list.items, reader, spoilt, changed);
    if (key != nullptr)
        return listSealed(c, result, user, *key, nullptr, reader, spoilt, changed);
    // A sealed text in a plain book: the rows that made it protected were removed behind the
    // program's back. Looked for before any row reaches the reader.
    for (store::Result scan = result; !scan.atEnd(); scan.moveNext())
        for (int column = 2; column <= 4; ++column)
            if (const store::Result::CellView cell = scan.view(column);
                cell.kind == store::Kind::Text && openedSizeBound(cell.text))
                return Outcome::Damaged;
    // The cells are viewed in the result's own buffer: no string is made per cell.
    reader.reserve(result.rowCount(), result.textBytes());
    char digits[16];
    std::string held[3];  // a cell of another kind, read through the fatal handler
    EntryView row;
    std::string_view* const texts[3] = {&row.account, &row.password, &row.note};
    while (!result.atEnd()) {
        const store::Result::CellView number = result.view(1);
        if (number.kind == store::Kind::Int) {
            const auto end = std::to_chars(digits, digits + sizeof digits, number.number).ptr;
            row.number = std::string_view(digits, static_cast<std::size_t>(end - digits));
        } else {
            row.number = number.text;
        }
        for (int column = 2; column <= 4; ++column) {
            const store::Result::CellView cell = result.view(column);
            if (cell.kind == store::Kind::Text) {
                *texts[column - 2] = cell.text;
            } else {
                held[column - 2] = store::readRequiringText(result.read(column));
                *texts[column - 2] = held[column - 2];
            }
        }
        reader.row(row);
        result.moveNext();
    }
    return Outcome::Done;
}

EntryList listEntries(store::Connection& c, const std::string& user)
{
    struct Collect : EntryReader {
        std::vector<Entry>* out;
        void reserve(std::size_t rows, std::size_t) override { out->reserve(rows); }
        void row(const EntryView& e) override
        {
            out->push_back({std::string(e.number), std::string(e.account), std::string(e.password), std::string(e.note)});
        }
    };
    EntryList list;
    Collect collect;
    collect.out = &list.entries;
    list.outcome = listEntries(c, user, collect);
    return list;
}

namespace {

// The insert of addEntry, sealed for a protected book.
Outcome insertEntry(store::Connection& c, Transaction& t, const std::string& user, const std::string& number,
                    const std::string& account, const std::string& password, const std::string& note)
{
    const BookKey book = bookKey(c, user);
    if (book.outcome != Outcome::Done)
        return book.outcome;
    const DataKey* key = book.key;
    if (const Outcome o = entry_ids::adopt(c, user); o != Outcome::Done)
        return o;
    entry_ids::Identity id = entry_ids::fresh();
    id.number = number;
    ListRead list = readBookList(user, book);
    if (list.outcome != Outcome::Done)
        return list.outcome;
    const bool bound = list.bound;
    const std::string binding = bound ? identityBinding(id.uid, id.version) : number;
    const std::string statement =
        key == nullptr ? store::sql::entryInsert(user, number, account, password, note)
                       : store::sql::entryInsert(user, number, sealCell(*key, user, binding, Column::Account, account),
                                                 sealCell(*key, user, binding, Column::Password, password),
                                                 sealCell(*key, user, binding, Column::Note, note));
    const store::ExecResult done = c.execute(statement);
    if (!done.ok || done.changes != 1)
        return writeFailure(c);
    if (const Outcome o = entry_ids::recordAdd(c, user, id); o != Outcome::Done)
        return o;
    if (bound) {
        list.items.push_back({id.uid, id.version, number});
        if (const Outcome o = saveList(c, user, *key, std::move(list.items)); o != Outcome::Done)
            return o;
    }
    if (!t.commit())
        return writeFailure(c);
    return Outcome::Done;
}

}  // namespace

Added addEntry(store::Connection& c, const std::string& user, const std::string& account,
               const std::string& password, const std::string& note)
{
    Added out;
    // The write lock is taken before the number is read, so two copies never give out one number.
    Transaction t(c);
    const Outcome own = t.begun() ? ownTable(c, user) : Outcome::Done;
    const store::Result largest = t.begun() && own == Outcome::Done ? c.query(store::sql::nextId(user)) : store::Result{};
    // Whichever read ran last says whether the store could be read.
    const Outcome read = fromFailure(c.lastFailure());
    const store::NextNumber next = store::nextNumber(store::readAsText(largest.read("ID")));
    out.number = next.text;
    if (account.empty())
        out.outcome = Outcome::EmptyName;
    else if (password.empty())
        out.outcome = Outcome::EmptyPassword;
    else if (isStoreProblem(read))  // a number read from a store that could not be read is none
        out.outcome = read;
    else if (!next.fits)
        out.outcome = Outcome::NumbersUsedUp;
    else if (!t.begun())
        out.outcome = writeFailure(c);
    else if (own != Outcome::Done)
        out.outcome = own;
    else
        out.outcome = insertEntry(c, t, user, next.text, account, password, note);
    return out;
}

Outcome changeEntry(store::Connection& c, const std::string& user, const Entry& shown, const std::string& account,
                    const std::string& password, const std::string& note)
{
    return changeChecked(c, user, &shown, Change::Entry, {&account, &password, &note},
                         [&](const DataKey* key, const entry_ids::Versions&) {
        if (key == nullptr)
            return store::sql::entryUpdate(user, account, password, note, shown.number);
        return store::sql::entryUpdate(user, sealCell(*key, user, shown.number, Column::Account, account),
                                       sealCell(*key, user, shown.number, Column::Password, password),
                                       sealCell(*key, user, shown.number, Column::Note, note), shown.number);
    });
}

Outcome deleteEntry(store::Connection& c, const std::string& user, const Entry& shown)
{
    return changeChecked(c, user, &shown, Change::Deletion, {},
                         [&](const DataKey*, const entry_ids::Versions&) { return store::sql::entryDelete(user, shown.number); });
}

Outcome deleteAllEntries(store::Connection& c, const std::string& user)
{
    return changeChecked(c, user, nullptr, Change::DeletionOfAll, {},
                         [&](const DataKey*, const entry_ids::Versions&) { return store::sql::entryDeleteAll(user); });
}

// ---- Import ----

namespace {

// The three texts as one key: a 128-bit digest of them, lengths first so that no two triples
// share the input. Held for every entry of a book of millions, so small; two different triples
// meeting by chance is far less likely than any fault of the disk.
struct TripleKey {
    std::array<unsigned char, 16> bytes;
    bool operator==(const TripleKey&) const = default;
};

struct TripleKeyHash {
    std::size_t operator()(const TripleKey& k) const
    {
        std::size_t h;
        std::memcpy(&h, k.bytes.data(), sizeof h);
        return h;
    }
};

TripleKey tripleKey(std::string_view account, std::string_view password, std::string_view note)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, 16);
    for (std::string_view text : {account, password, note}) {
        unsigned char length[8];
        for (int i = 0; i < 8; ++i)
            length[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(text.size()) >> (8 * i));
        crypto_generichash_update(&state, length, sizeof length);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    TripleKey key;
    crypto_generichash_final(&state, key.bytes.data(), key.bytes.size());
    return key;
}

}  // namespace

struct Importer::State {
    store::Connection& c;
    std::string user;
    bool dryRun;
    // Under the write lock from the first read: the book compared against and the numbers given
    // are the ones the inserts meet. A dry run changes nothing and takes no write lock, so it
    // also runs on a store that can only be read.
    std::optional<Transaction> t;
    std::unordered_set<TripleKey, TripleKeyHash> held;
    BookKey book;
    std::string number;  // the number the entry added last took
    std::optional<entry_ids::Identity> lastId;
    // A book whose cells are bound to their entries' identities keeps a list of them as well.
    bool bound = false;
    ListRead list;
    Imported out;
    std::size_t done = 0;

    State(store::Connection& c, const std::string& user, bool dryRun) : c(c), user(user), dryRun(dryRun) {}

    Outcome failed(Outcome o)
    {
        out = Imported{};
        out.outcome = o;
        t.reset();
        return o;
    }

    Outcome start()
    {
        sodiumReady();
        if (!dryRun) {
            t.emplace(c);
            if (!t->begun())
                return failed(writeFailure(c));
        }
        struct Held : EntryReader {
            std::unordered_set<TripleKey, TripleKeyHash>& keys;
            explicit Held(std::unordered_set<TripleKey, TripleKeyHash>& keys) : keys(keys) {}
            void reserve(std::size_t rows, std::size_t) override { keys.reserve(rows); }
            void row(const EntryView& e) override { keys.insert(tripleKey(e.account, e.password, e.note)); }
        } reader(held);
        if (const Outcome listed = listEntries(c, user, reader); listed != Outcome::Done)
            return failed(listed);
        // A protected book takes its new entries sealed, as addEntry gives them.
        book = bookKey(c, user);
        if (book.outcome != Outcome::Done)
            return failed(book.outcome);
        const store::Result largest = c.query(store::sql::nextId(user));
        if (largest.isFailure())
            return failed(readFailure(c));
        number = store::readAsText(largest.read("ID"));
        if (!dryRun) {
            if (const Outcome o = entry_ids::adopt(c, user); o != Outcome::Done)
                return failed(o);
            if (const Outcome o = entry_ids::prepareAdds(c); o != Outcome::Done)
                return failed(o);
        }
        list = readBookList(user, book);
        if (list.outcome != Outcome::Done)
            return failed(list.outcome);
        bound = list.bound;
        return Outcome::Done;
    }

    // One statement prepared once for all the inserts: the store's parse of a statement costs
    // more than the insert itself.
    Outcome insert(const NewEntry& e)
    {
        const DataKey* key = book.key;
        entry_ids::Identity id = lastId ? entry_ids::freshAfter(*lastId) : entry_ids::fresh();
        id.number = number;
        lastId = id;
        const std::string binding = bound ? identityBinding(id.uid, id.version) : number;
        const std::string insert = store::sql::entryInsertBound(user);
        const store::ExecResult done =
            key == nullptr ? c.execute(insert, {number, e.account, e.password, e.note})
                           : c.execute(insert, {number, sealCell(*key, user, binding, Column::Account, e.account),
                                                sealCell(*key, user, binding, Column::Password, e.password),
                                                sealCell(*key, user, binding, Column::Note, e.note)});
        if (!done.ok || done.changes != 1)
            return writeFailure(c);
        if (const Outcome o = entry_ids::recordAddPrepared(c, user, id); o != Outcome::Done)
            return o;
        if (bound)
            list.items.push_back({id.uid, id.version, number});
        return Outcome::Done;
    }

    Outcome add(const NewEntry& e)
    {
        // A secure note from another manager comes in without a password; nothing comes in
        // without an account.
        if (e.account.empty())
            return failed(Outcome::EmptyName);
        ++done;
        if (!held.insert(tripleKey(e.account, e.password, e.note)).second) {
            ++out.alreadyThere;
            return Outcome::Done;
        }
        // The windows' rule, from the number the previous entry took.
        const store::NextNumber next = store::nextNumber(number);
        if (!next.fits)
            return failed(Outcome::NumbersUsedUp);
        number = next.text;
        if (!dryRun)
            if (const Outcome o = insert(e); o != Outcome::Done)
                return failed(o);
        if (out.added++ == 0)
            out.firstNumber = number;
        out.lastNumber = number;
        return Outcome::Done;
    }
};

Importer::Importer(store::Connection& c, const std::string& user, bool dryRun)
    : s_(std::make_unique<State>(c, user, dryRun))
{
    s_->start();
}

Importer::~Importer() = default;

Outcome Importer::outcome() const
{
    return s_->out.outcome;
}

Outcome Importer::add(const NewEntry& entry)
{
    if (s_->out.outcome == Outcome::Done)
        s_->add(entry);
    return s_->out.outcome;
}

Outcome Importer::add(const std::vector<NewEntry>& batch)
{
    for (const NewEntry& e : batch)
        if (add(e) != Outcome::Done)
            break;
    return s_->out.outcome;
}

std::size_t Importer::done() const
{
    return s_->done;
}

Imported Importer::finish()
{
    State& s = *s_;
    if (s.out.outcome == Outcome::Done && !s.dryRun && s.bound)
        if (const Outcome o = saveList(s.c, s.user, *s.book.key, std::move(s.list.items)); o != Outcome::Done)
            s.failed(o);
    if (s.out.outcome == Outcome::Done && !s.dryRun && !s.t->commit())
        s.failed(writeFailure(s.c));
    s_->t.reset();
    return s_->out;
}

Imported importEntries(store::Connection& c, const std::string& user, const std::vector<NewEntry>& entries,
                       bool dryRun, const std::function<void(std::size_t)>& progress)
{
    // An entry without an account is refused before the store is touched.
    for (const NewEntry& e : entries)
        if (e.account.empty()) {
            Imported out;
            out.outcome = Outcome::EmptyName;
            return out;
        }
    Importer importer(c, user, dryRun);
    for (std::size_t i = 0; i < entries.size() && importer.outcome() == Outcome::Done; ++i)
        if (importer.add(entries[i]) == Outcome::Done && progress)
            progress(i + 1);
    return importer.finish();
}

}  // namespace accounts
