// SPDX-License-Identifier: GPL-3.0-or-later
// Entry identities in the store: derivation for older rows, the rows kept beside each write, and
// matching entry rows to identity rows.
#include "accounts/entry_ids.h"

#include "accounts/entry_list.h"
#include "accounts/internal.h"
#include "accounts/sealing.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>
#include <numeric>
#include <unordered_set>

namespace accounts::entry_ids {

using namespace internal;

namespace {

// Keeps, per user, a table of entry identities beside the entry rows and matches the two; an
// identity is a uid, a version, a changed time in milliseconds and a deleted flag. resolve reads
// both tables, groups them by entry number and gives every entry row an identity, reporting which
// were already stored and which stored ones no row claims. adopt writes what resolve found
// missing, and the record functions keep the table in step with adds, changes and deletes, making
// it first where they write. Every function runs its statements on the caller's connection and
// opens no transaction of its own. kLabel is hashed first into every derived uid.
constexpr std::string_view kLabel = "vorbel entry identity 1";

// Lowercase hex, two characters per byte, high half first: the byte 0x3c gives "3c".
std::string hex(const unsigned char* bytes, std::size_t n)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

// The parse result is ignored: text with no leading digits leaves 0, so "" gives 0, and "12x"
// gives 12.
std::int64_t toInt64(const std::string& text)
{
    std::int64_t v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// The ID cell as the listing gives it.
std::string numberText(const store::Result& r, int column)
{
    const store::Result::CellView cell = r.view(column);
    return cell.kind == store::Kind::Int ? std::to_string(cell.number) : std::string(cell.text);
}

// A false answer is ambiguous, so callers look at c.lastFailure() to tell a missing table from a
// failed lookup.
bool hasTable(store::Connection& c)
{
    return store::tableExistsExactly(c, store::sql::kEntryIdsTable);
}

// Creates the table and its two indexes in that order, stopping at the first statement that fails.
Outcome ensureTable(store::Connection& c)
{
    for (const std::string& s :
         {store::sql::entryIdsTableCreate(), store::sql::entryIdsByNumberCreate(), store::sql::entryIdsByUidCreate()})
        if (!c.execute(s).ok)
            return writeFailure(c);
    return Outcome::Done;
}

Outcome run(store::Connection& c, const std::string& statement)
{
    return c.execute(statement).ok ? Outcome::Done : writeFailure(c);
}

// Columns read: 1 the number, 2 the deleted flag ("1" marks a tombstone), 3 the uid, 4 the
// version, 5 the changed time. A tombstone keeps an empty number. Without the table no ids are
// read, and the outcome is what fromFailure makes of the last failure.
Found readIds(store::Connection& c, const std::string& statement)
{
    Found out;
    if (!hasTable(c)) {
        out.outcome = fromFailure(c.lastFailure());
        return out;
    }
    store::Result r = c.query(statement);
    if (r.isFailure()) {
        out.outcome = readFailure(c);
        return out;
    }
    out.ids.reserve(r.rowCount());
    for (; !r.atEnd(); r.moveNext()) {
        Identity id;
        id.deleted = store::readAsText(r.read(2)) == "1";
        if (!id.deleted)
            id.number = numberText(r, 1);
        id.uid = store::readAsText(r.read(3));
        id.version = toInt64(store::readAsText(r.read(4)));
        id.changed = toInt64(store::readAsText(r.read(5)));
        out.ids.push_back(std::move(id));
    }
    return out;
}

struct Row {
    std::string number, account, password, note;
};

// The number is not compared, only the three texts.
bool sameCells(const Row& a, const Row& b)
{
    return a.account == b.account && a.password == b.password && a.note == b.note;
}

// Orders by account, then password, then note, so rows with identical texts end up next to each
// other.
bool cellsBefore(const Row& a, const Row& b)
{
    return std::tie(a.account, a.password, a.note) < std::tie(b.account, b.password, b.note);
}

}  // namespace

// Milliseconds since the system clock's epoch; this is the changed stamp the table stores.
std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// 16 random bytes, 32 hex characters, version 1 and changed now. The number is left empty for the
// caller to set.
Identity fresh()
{
    sodiumReady();
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    Identity id;
    id.uid = hex(bytes, sizeof bytes);
    id.version = 1;
    id.changed = nowMs();
    return id;
}

// Adds one to the uid read as a hex number, carrying from the right: "…0f" becomes "…10" and "…9"
// becomes "…a"; all 'f' wraps to all '0'. The number is not copied and the version restarts at 1.
Identity freshAfter(const Identity& previous)
{
    Identity id;
    id.uid = previous.uid;
    for (auto c = id.uid.rbegin(); c != id.uid.rend(); ++c) {
        if (*c != 'f') {
            *c = *c == '9' ? 'a' : static_cast<char>(*c + 1);
            break;
        }
        *c = '0';
    }
    id.version = 1;
    id.changed = nowMs();
    return id;
}

// Deterministic: the same user, number, texts and occurrence always give the same uid. Rows
// written before identities existed therefore get the same uid in every copy of the book. The
// digest is cut to 16 bytes, the same 32 hex characters as fresh.
std::string derivedUid(const std::string& user, const std::string& number, const std::string& account,
                       const std::string& password, const std::string& note, std::uint64_t occurrence)
{
    sodiumReady();
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    // Each field is preceded by its length, so no two lists of fields hash alike.
    const auto add = [&](std::string_view field) {
        // The length goes in as 8 bytes, least significant first: a 5-byte field is preceded by 05
        // followed by seven zero bytes.
        unsigned char length[8];
        for (int i = 0; i < 8; ++i)
            length[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(field.size()) >> (8 * i));
        crypto_generichash_update(&state, length, sizeof length);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(field.data()), field.size());
    };
    add(kLabel);
    add(user);
    add(number);
    add(account);
    add(password);
    add(note);
    // The occurrence is appended with no length before it. It tells identical rows under one
    // number apart: the first copy is 0 and the second 1.
    unsigned char index[8];
    for (int i = 0; i < 8; ++i)
        index[i] = static_cast<unsigned char>(occurrence >> (8 * i));
    crypto_generichash_update(&state, index, sizeof index);
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash_final(&state, digest, sizeof digest);
    return hex(digest, 16);
}

// Sorted by uid, so the caller sees the same order however the store returned them.
Found byNumber(store::Connection& c, const std::string& user, const std::string& number)
{
    Found found = readIds(c, store::sql::entryIdsUnderNumber(user, number));
    std::sort(found.ids.begin(), found.ids.end(), [](const Identity& a, const Identity& b) { return a.uid < b.uid; });
    return found;
}

Found byUid(store::Connection& c, const std::string& user, const std::string& uid)
{
    return readIds(c, store::sql::entryIdByUid(user, uid));
}

Found listAll(store::Connection& c, const std::string& user)
{
    return readIds(c, store::sql::entryIdsOfUser(user));
}

// out.entries and out.stored are parallel to the entry rows as read. stored[i] is true only when
// the identity came from the table; the other identities still have to be written.
Resolved resolve(store::Connection& c, const std::string& user)
{
    Resolved out;
    Found all = listAll(c, user);
    if (all.outcome != Outcome::Done) {
        out.outcome = all.outcome;
        return out;
    }
    store::Result cells = c.query(store::sql::entryCells(user));
    if (cells.isFailure()) {
        out.outcome = readFailure(c);
        return out;
    }
    std::vector<Row> rows;
    rows.reserve(cells.rowCount());
    for (; !cells.atEnd(); cells.moveNext())
        rows.push_back({numberText(cells, 1), store::readAsText(cells.read(2)), store::readAsText(cells.read(3)),
                        store::readAsText(cells.read(4))});

    // Every uid the user has, tombstones included, so a derived uid never repeats one of them.
    std::unordered_set<std::string> inUse;
    std::map<std::string, std::vector<std::size_t>> liveByNumber;  // ordered: the same walk on every copy
    for (std::size_t i = 0; i < all.ids.size(); ++i) {
        inUse.insert(all.ids[i].uid);
        if (all.ids[i].deleted)
            out.tombstones.push_back(all.ids[i]);
        else
            liveByNumber[all.ids[i].number].push_back(i);
    }
    std::map<std::string, std::vector<std::size_t>> rowsByNumber;
    for (std::size_t i = 0; i < rows.size(); ++i)
        rowsByNumber[rows[i].number].push_back(i);
    // A protected book's cells are bound to identities its list keeps, though the table may not
    // hold them yet (a book protected before it was ever written here): they are taken from the
    // list, unchecked (a listing checks it), before anything is derived.
    std::map<std::string, std::vector<entry_list::Item>> listed;
    // The seal is read only when the book has rows. Only list items whose uid the table lacks are
    // kept, grouped by number.
    if (rows.size() > 0) {
        const Seal seal = readSeal(c, user);
        if (seal.outcome == Outcome::Done && seal.bound())
            if (std::optional<entry_list::Items> items = entry_list::parse(seal.list))
                for (entry_list::Item& item : *items)
                    if (inUse.find(item.uid) == inUse.end())
                        listed[item.number].push_back(std::move(item));
    }

    out.entries.resize(rows.size());
    out.stored.assign(rows.size(), false);
    std::vector<std::size_t> unmatchedRows;
    for (auto& [number, group] : rowsByNumber) {
        // Rows in the order of their cells, so that the walk does not depend on where a copy keeps them.
        std::stable_sort(group.begin(), group.end(), [&](std::size_t a, std::size_t b) { return cellsBefore(rows[a], rows[b]); });
        std::vector<std::size_t> ids;
        if (const auto live = liveByNumber.find(number); live != liveByNumber.end()) {
            ids = std::move(live->second);
            liveByNumber.erase(live);
        }
        std::sort(ids.begin(), ids.end(), [&](std::size_t a, std::size_t b) { return all.ids[a].uid < all.ids[b].uid; });
        std::vector<bool> idTaken(ids.size(), false);
        // After the sort, identical rows run together and are counted within the run: texts A, A,
        // B get 0, 1, 0.
        std::vector<std::uint64_t> occurrence(group.size(), 0);
        for (std::size_t k = 1; k < group.size(); ++k)
            if (sameCells(rows[group[k]], rows[group[k - 1]]))
                occurrence[k] = occurrence[k - 1] + 1;
        std::vector<bool> rowDone(group.size(), false);
        // An identity adopted from the row itself first, then the rest in order.
        for (std::size_t k = 0; k < group.size(); ++k) {
            const Row& r = rows[group[k]];
            const std::string uid = derivedUid(user, number, r.account, r.password, r.note, occurrence[k]);
            for (std::size_t j = 0; j < ids.size(); ++j) {
                if (!idTaken[j] && all.ids[ids[j]].uid == uid) {
                    idTaken[j] = rowDone[k] = true;
                    out.entries[group[k]] = all.ids[ids[j]];
                    out.stored[group[k]] = true;
                    break;
                }
            }
        }
        // j only moves forward, so rows with no exact match are paired with the free stored ids in
        // uid order.
        std::size_t j = 0;
        for (std::size_t k = 0; k < group.size(); ++k) {
            if (rowDone[k])
                continue;
            while (j < ids.size() && idTaken[j])
                ++j;
            if (j < ids.size()) {
                idTaken[j] = rowDone[k] = true;
                out.entries[group[k]] = all.ids[ids[j]];
                out.stored[group[k]] = true;
                continue;
            }
            // Taken from the back of that number's list items. stored stays false, so adopt
            // inserts it, with changed 0.
            if (auto from = listed.find(number); from != listed.end() && !from->second.empty()) {
                Identity id;
                id.number = number;
                id.uid = std::move(from->second.back().uid);
                id.version = from->second.back().version;
                id.changed = 0;
                from->second.pop_back();
                inUse.insert(id.uid);
                out.entries[group[k]] = std::move(id);
                continue;
            }
            const Row& r = rows[group[k]];
            Identity id;
            id.number = number;
            id.version = 1;
            id.changed = 0;
            // A uid the user had already (a tombstone's, say) is never given to another entry.
            for (std::uint64_t o = occurrence[k];; ++o) {
                id.uid = derivedUid(user, number, r.account, r.password, r.note, o);
                if (inUse.insert(id.uid).second)
                    break;
            }
            out.entries[group[k]] = std::move(id);
        }
        // Stored ids under this number that no row took.
        for (std::size_t t = 0; t < ids.size(); ++t)
            if (!idTaken[t])
                out.orphans.push_back(all.ids[ids[t]]);
    }
    // Whatever is left in liveByNumber sits under numbers no entry row holds, so it is an orphan
    // as well.
    for (const auto& [number, left] : liveByNumber)
        for (const std::size_t i : left)
            out.orphans.push_back(all.ids[i]);
    // Complete means nothing needs writing: no orphans and every row backed by a stored identity.
    out.complete = out.orphans.empty() && std::find(out.stored.begin(), out.stored.end(), false) == out.stored.end();
    return out;
}

// With WhenNeeded, returns Done without resolving when the user has any identity row already or
// the book holds no entry; Always resolves in every case. It then inserts each identity that was
// not stored and tombstones each orphan, stamped now.
Outcome adopt(store::Connection& c, const std::string& user, Adoption how)
{
    if (how == Adoption::WhenNeeded) {
        // Two lookups of at most one row each: whether the user has any identity stored yet, and
        // whether the book holds any entry.
        const bool table = hasTable(c);
        // A false answer with no failure means the table does not exist yet, and the entry check
        // still runs.
        if (!table && c.lastFailure() != store::Failure::None)
            return readFailure(c);
        if (table) {
            const store::Result any = c.query(store::sql::entryIdsAny(user));
            if (any.isFailure())
                return readFailure(c);
            if (!any.atEnd())
                return Outcome::Done;
        }
        const store::Result entries = c.query(store::sql::entryAny(user));
        if (entries.isFailure())
            return readFailure(c);
        if (entries.atEnd())
            return Outcome::Done;
    }
    const Resolved r = resolve(c, user);
    if (r.outcome != Outcome::Done)
        return r.outcome;
    if (r.complete)
        return Outcome::Done;
    if (const Outcome made = ensureTable(c); made != Outcome::Done)
        return made;
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
        if (r.stored[i])
            continue;
        const Identity& id = r.entries[i];
        if (const Outcome o = run(c, store::sql::entryIdInsert(user, id.number, false, id.uid, id.version, id.changed));
            o != Outcome::Done)
            return o;
    }
    const std::int64_t now = nowMs();
    for (const Identity& gone : r.orphans)
        if (const Outcome o = run(c, store::sql::entryIdDelete(user, gone.uid, now)); o != Outcome::Done)
            return o;
    return Outcome::Done;
}

// Runs the delete for the number and then the insert, both stamped with id.changed.
Outcome recordAdd(store::Connection& c, const std::string& user, const Identity& id)
{
    if (const Outcome made = ensureTable(c); made != Outcome::Done)
        return made;
    if (const Outcome o = run(c, store::sql::entryIdsDelete(user, id.number, id.changed)); o != Outcome::Done)
        return o;
    return run(c, store::sql::entryIdInsert(user, id.number, false, id.uid, id.version, id.changed));
}

// Call once before a run of recordAddPrepared, which does not make the table itself.
Outcome prepareAdds(store::Connection& c)
{
    return ensureTable(c);
}

// Same steps as recordAdd with bound statements; the delete's parameters are changed, user,
// number, and the insert's are user, number, uid, version, changed.
Outcome recordAddPrepared(store::Connection& c, const std::string& user, const Identity& id)
{
    if (!c.execute(store::sql::entryIdsDeleteBound(), {id.changed, user, id.number}).ok)
        return writeFailure(c);
    if (!c.execute(store::sql::entryIdInsertBound(), {user, id.number, id.uid, id.version, id.changed}).ok)
        return writeFailure(c);
    return Outcome::Done;
}

// Returns the identities under the number with the version raised by one (3 becomes 4) and changed
// set to now; nothing is written. When the stored count differs from `rows`, adopt runs first and
// the number is read again.
Versions nextVersions(store::Connection& c, const std::string& user, const std::string& number, std::size_t rows)
{
    Versions out;
    Found found = byNumber(c, user, number);
    // A failed first read skips adopt and is reported as it is.
    if (found.outcome == Outcome::Done && found.ids.size() != rows) {
        if (const Outcome o = adopt(c, user, Adoption::Always); o != Outcome::Done) {
            out.outcome = o;
            return out;
        }
        found = byNumber(c, user, number);
    }
    if (found.outcome != Outcome::Done) {
        out.outcome = found.outcome;
        return out;
    }
    const std::int64_t now = nowMs();
    for (Identity& id : found.ids) {
        ++id.version;
        id.changed = now;
    }
    out.next = std::move(found.ids);
    return out;
}

Outcome recordChange(store::Connection& c, const std::string& user, const std::string& number, std::int64_t changed)
{
    if (const Outcome made = ensureTable(c); made != Outcome::Done)
        return made;
    return run(c, store::sql::entryIdsChange(user, number, changed));
}

// Makes the table first, because a book with no identities yet still needs its delete recorded,
// stamped now.
Outcome recordDelete(store::Connection& c, const std::string& user, const std::string& number)
{
    if (const Outcome made = ensureTable(c); made != Outcome::Done)
        return made;
    return run(c, store::sql::entryIdsDelete(user, number, nowMs()));
}

// With no table there is nothing to mark, and that is Done; only a failed lookup is reported.
Outcome recordDeleteAll(store::Connection& c, const std::string& user)
{
    if (!hasTable(c))
        return fromFailure(c.lastFailure()) == Outcome::Done ? Outcome::Done : readFailure(c);
    return run(c, store::sql::entryIdsDeleteAll(user, nowMs()));
}

// Gives every entry a new random uid, keeping its number and version; a changed time of 0 becomes
// now. Stored rows are rewritten by their old uid, the others are inserted, and orphans are
// tombstoned.
Outcome reissue(store::Connection& c, const std::string& user)
{
    if (!hasTable(c))
        return fromFailure(c.lastFailure()) == Outcome::Done ? Outcome::Done : readFailure(c);
    const Resolved r = resolve(c, user);
    if (r.outcome != Outcome::Done)
        return r.outcome;
    const std::int64_t now = nowMs();
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
        const Identity& was = r.entries[i];
        Identity id = fresh();
        id.number = was.number;
        id.version = was.version;
        id.changed = was.changed == 0 ? now : was.changed;
        const std::string statement =
            r.stored[i] ? store::sql::entryIdReissue(user, was.uid, id.uid, id.changed)
                        : store::sql::entryIdInsert(user, id.number, false, id.uid, id.version, id.changed);
        if (const Outcome o = run(c, statement); o != Outcome::Done)
            return o;
    }
    for (const Identity& gone : r.orphans)
        if (const Outcome o = run(c, store::sql::entryIdDelete(user, gone.uid, now)); o != Outcome::Done)
            return o;
    return Outcome::Done;
}

// Updates the row with this uid. When no row changed, inserts it instead, so one call covers both
// a new identity and a known one.
Outcome write(store::Connection& c, const std::string& user, const Identity& id)
{
    if (const Outcome made = ensureTable(c); made != Outcome::Done)
        return made;
    const store::ExecResult updated =
        c.execute(store::sql::entryIdUpdate(user, id.uid, id.number, id.deleted, id.version, id.changed));
    if (!updated.ok)
        return writeFailure(c);
    if (updated.changes > 0)
        return Outcome::Done;
    return run(c, store::sql::entryIdInsert(user, id.number, id.deleted, id.uid, id.version, id.changed));
}

}  // namespace accounts::entry_ids
