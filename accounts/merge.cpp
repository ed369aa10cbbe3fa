// SPDX-License-Identifier: GPL-3.0-or-later
// Both copies are read whole into memory, the outcome is decided per user and per entry, and only
// then is this copy written, in one transaction, and only where it differs. The copy is read
// again under the write lock before anything is written, so a change made meanwhile by another
// program is merged rather than overwritten.
#include "accounts/merge.h"

#include "accounts/entry_ids.h"
#include "accounts/internal.h"
#include "accounts/keyring.h"
#include "store/protected_statements.h"
#include "store/sync_statements.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace accounts {

using namespace internal;

// Reads the wall clock, so a clock set back on one computer gives its later changes earlier times,
// and those lose every time comparison in makePlan.
std::int64_t nowMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Hashes a fixed label and then the name into a 16-byte BLAKE2b digest and returns it as 32
// lowercase hex digits.
std::string userKey(const std::string& name)
{
    static const std::string label = "vorbel user record";
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, 16);
    // Passing size() + 1 hashes the label's terminating NUL as well, which keeps the label apart
    // from the name that follows it.
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(label.data()), label.size() + 1);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(name.data()), name.size());
    unsigned char out[16];
    crypto_generichash_final(&state, out, sizeof out);
    char hex[33];
    // Sixteen bytes become 32 hex digits, and the 33rd byte holds the terminator that
    // sodium_bin2hex writes.
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return hex;
}

// The table is created if missing, and the old row is deleted before the new one is inserted, so
// each key keeps one row. The chain stops at the first refused statement and returns false,
// leaving the rollback to the caller's transaction.
bool recordUser(store::Connection& c, const std::string& name, bool deleted)
{
    const std::string key = userKey(name);
    return c.execute(store::sql::usersTableCreate()).ok && c.execute(store::sql::userRecordDelete(key)).ok
           && c.execute(store::sql::userRecordInsert(key, nowMillis(), deleted)).ok;
}

namespace {

// Text that does not parse, including empty text, a leading '+' or a value out of range, leaves v
// at 0, so it counts as time 0.
long long number(const std::string& text)
{
    long long v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

struct Item {
    std::string uid;
    long long version = 1, changed = 0;
    bool deleted = false;
    bool recorded = false;  // its identity row is in the store (not derived in memory)
    std::string rowid, number, account, password, note;

    // Compared as a tuple in this order: version first, then change time, then the texts' bytes.
    // For example, version 3 beats version 2 whatever the times, and at version 2 a change time of
    // 100 beats 90.
    auto rank() const { return std::tie(version, changed, account, password, note); }
    // Leaves out uid, rowid, number and recorded, so an entry held under another number or row in
    // each copy still counts as the same.
    bool sameAs(const Item& o) const
    {
        return deleted == o.deleted && version == o.version && changed == o.changed && account == o.account
               && password == o.password && note == o.note;
    }
};

struct User {
    bool listed = false;
    std::string password1, password2;
    bool recorded = false;
    long long changed = 0;
    bool deleted = false;  // the record says so
    bool hasTable = false;
    bool sealed = false;
    std::string wrapped, check;  // check: the key row's whole column (key check and list)
    std::map<std::string, Item> items;
    bool complete = true;  // every identity stored: adopting the book writes nothing

    // Takes the latest of the user record's time and every item's change time, tombstones
    // included. This is the time a deletion on the other side must be later than.
    long long latest() const
    {
        long long t = changed;
        for (const auto& [uid, item] : items)
            t = std::max(t, item.changed);
        return t;
    }
};

struct Record {
    long long changed = 0;
    bool deleted = false;
};

struct Copy {
    Outcome outcome = Outcome::Done;
    std::map<std::string, User> users;      // by name: the users listed
    std::map<std::string, Record> records;  // by userKey: users ever recorded, deleted ones too
    bool hasRecords = false, hasKeys = false;
};

// Only the identity is filled in; the texts and rowid stay empty, and readBook fills them for live
// rows.
Item fromIdentity(const entry_ids::Identity& id, bool recorded)
{
    Item item;
    item.uid = id.uid;
    item.version = id.version;
    item.changed = id.changed;
    item.deleted = id.deleted;
    item.recorded = recorded;
    item.number = id.number;
    return item;
}

// The user's book with every entry's identity (stored, or derived as the core derives it).
Outcome readBook(store::Connection& c, const std::string& name, User& u)
{
    const entry_ids::Resolved ids = entry_ids::resolve(c, name);
    if (ids.outcome != Outcome::Done)
        return ids.outcome;
    // The same table scan as the listing resolve() walked: row for row alike.
    store::Result rows = c.query(store::sql::entryRows(name));
    if (rows.isFailure())
        return readFailure(c);
    // If the row count differs from what resolve() saw, the table changed between the two reads;
    // readCopy reports this as Busy.
    if (rows.rowCount() != ids.entries.size())
        return Outcome::ChangedMeanwhile;
    // Row i is paired with ids.entries[i], which relies on both scans returning rows in the same
    // order.
    for (std::size_t i = 0; !rows.atEnd(); rows.moveNext(), ++i) {
        Item item = fromIdentity(ids.entries[i], ids.stored[i]);
        item.rowid = store::readAsText(rows.read(1));
        item.number = store::readAsText(rows.read(2));
        item.account = store::readAsText(rows.read(3));
        item.password = store::readAsText(rows.read(4));
        item.note = store::readAsText(rows.read(5));
        u.items[item.uid] = std::move(item);
    }
    // try_emplace keeps a live entry already read under the same uid; a tombstone never replaces
    // it.
    for (const entry_ids::Identity& t : ids.tombstones)
        u.items.try_emplace(t.uid, fromIdentity(t, true));
    // An identity whose entry is gone was deleted by a program that keeps no identities.
    for (entry_ids::Identity o : ids.orphans) {
        // The copy is marked deleted, its number is dropped and its version is raised by one over
        // what the stored identity says.
        o.deleted = true;
        o.number.clear();
        ++o.version;
        u.items.try_emplace(o.uid, fromIdentity(o, true));
    }
    u.complete = ids.complete;
    return Outcome::Done;
}

Copy readCopy(store::Connection& c)
{
    Copy copy;
    // Records the connection's failure as the outcome and returns the copy read so far.
    const auto failed = [&] {
        copy.outcome = readFailure(c);
        return copy;
    };
    copy.hasRecords = store::tableExistsExactly(c, store::sql::kUsersTable);
    copy.hasKeys = store::tableExistsExactly(c, store::sql::kKeysTable);
    // tableExistsExactly reports a failed query only through lastFailure, which is why it is
    // checked here.
    if (c.lastFailure() != store::Failure::None)
        return failed();
    {
        store::Result r = c.query(store::sql::userRows());
        if (r.isFailure())
            return failed();
        for (; !r.atEnd(); r.moveNext()) {
            // operator[] creates the User on the first row that lists the name.
            User& u = copy.users[store::readAsText(r.read(1))];
            // A name listed twice: the first row is the one a sign-in reads.
            if (u.listed)
                continue;
            u.listed = true;
            u.password1 = store::readAsText(r.read(2));
            u.password2 = store::readAsText(r.read(3));
        }
    }
    if (copy.hasRecords) {
        store::Result r = c.query(store::sql::userRecords());
        if (r.isFailure())
            return failed();
        for (; !r.atEnd(); r.moveNext())
            copy.records[store::readAsText(r.read(1))] = {number(store::readAsText(r.read(2))),
                                                          store::readAsText(r.read(3)) == "1"};
        // Records are matched by hashing each listed name. A user with no record keeps changed 0
        // and deleted false.
        for (auto& [name, u] : copy.users)
            if (const auto it = copy.records.find(userKey(name)); it != copy.records.end()) {
                u.recorded = true;
                u.changed = it->second.changed;
                u.deleted = it->second.deleted;
            }
    }
    for (auto& [name, u] : copy.users) {
        if (!u.listed)
            continue;
        if (copy.hasKeys) {
            const store::Result k = c.query(store::sql::keyLookup(name));
            if (k.isFailure())
                return failed();
            // A key row for the name is what marks the book as sealed.
            if (!k.atEnd()) {
                u.sealed = true;
                u.wrapped = store::readAsText(k.read(1));
                u.check = store::readAsText(k.read(2));
            }
        }
        // A listed user without a table of its own stays in the copy with hasTable false. Any
        // other failure ends the read.
        if (const Outcome own = ownTable(c, name); own != Outcome::Done) {
            if (own != Outcome::NoSuchUser)
                return failed();
            continue;
        }
        u.hasTable = true;
        if (const Outcome read = readBook(c, name, u); read != Outcome::Done) {
            // ChangedMeanwhile comes from a table that changed under the read, so it is reported
            // as Busy; every other failure is taken from the connection.
            copy.outcome = read == Outcome::ChangedMeanwhile ? Outcome::Busy : readFailure(c);
            return copy;
        }
    }
    return copy;
}

// The entry both copies end with.
const Item& winner(const Item& here, const Item& there)
{
    // A deletion wins regardless of rank. For example, here deleted at version 2 against there
    // live at version 5 keeps here.
    if (here.deleted != there.deleted)
        return here.deleted ? here : there;
    // With equal ranks the strict comparison keeps here, so no write is planned.
    return there.rank() > here.rank() ? there : here;
}

bool sameBook(const User& a, const User& b)
{
    // Compares the passwords, the seal, the key row and every item; record times and hasTable do
    // not take part.
    if (a.password1 != b.password1 || a.password2 != b.password2 || a.sealed != b.sealed || a.wrapped != b.wrapped
        || a.check != b.check || a.items.size() != b.items.size())
        return false;
    for (const auto& [uid, item] : a.items) {
        const auto it = b.items.find(uid);
        if (it == b.items.end() || !it->second.sameAs(item))
            return false;
    }
    return true;
}

// What is to be written here, decided from both copies.
struct Plan {
    struct UserChange {
        std::string name;
        enum { Create, Delete, Password } what;
        const User* there = nullptr;
    };
    std::vector<UserChange> users;
    struct RecordChange {
        std::string name;
        long long changed;
        bool deleted;
    };
    std::vector<RecordChange> records;
    struct EntryChange {
        std::string user;
        const Item* here = nullptr;   // null: a new entry or deletion here
        const Item* final = nullptr;  // what it becomes
    };
    std::vector<EntryChange> entries;
    std::vector<std::string> leftAlone;
    std::vector<std::string> needKey;  // left alone: would merge with the data key held
    std::set<std::string> books;       // users whose entries are written
    std::set<std::string> relist;      // protected books whose list is made anew
    // leftAlone, needKey, books and relist are not counted, so a plan holding only left-alone
    // books writes nothing.
    bool empty() const { return users.empty() && records.empty() && entries.empty(); }
};

void planBook(const std::string& name, const User& h, const User& o, Plan& plan)
{
    const std::size_t before = plan.entries.size();
    for (const auto& [uid, there] : o.items) {
        const auto it = h.items.find(uid);
        if (it == h.items.end()) {
            plan.entries.push_back({name, nullptr, &there});
            continue;
        }
        const Item& w = winner(it->second, there);
        // When the winner is this copy's own item, sameAs holds and nothing is planned.
        if (!w.sameAs(it->second))
            plan.entries.push_back({name, &it->second, &w});
    }
    if (plan.entries.size() != before)
        plan.books.insert(name);
}

// Whether two protected copies of a book can be merged entry by entry: one book of the current
// format under one data key on both sides, and whether this process holds that key with both
// lists checking out under it.
enum class SharedKey { No, NotHeld, Held };
SharedKey sharedKey(const std::string& name, const User& h, const User& o)
{
    // Both sides must be sealed with tables, have the same passwords and wrapped key, and carry a
    // mark that bindsIdentities accepts.
    if (!h.sealed || !o.sealed || !h.hasTable || !o.hasTable || h.password1 != o.password1
        || h.password2 != o.password2 || h.wrapped != o.wrapped || !bindsIdentities(h.password1))
        return SharedKey::No;
    const auto [checkHere, listHere] = entry_list::split(h.check);
    const auto [checkThere, listThere] = entry_list::split(o.check);
    if (checkHere != checkThere)
        return SharedKey::No;
    const DataKey* key = keyring::find(name, std::string(checkHere));
    // NotHeld is decided before the lists are checked, because checking them needs the key.
    if (key == nullptr)
        return SharedKey::NotHeld;
    if (!entry_list::verify(*key, name, listHere) || !entry_list::verify(*key, name, listThere))
        return SharedKey::No;
    return SharedKey::Held;
}

// The list of a protected book after a merge wrote its entries: every live entry whose identity
// and version either copy's list named.
Outcome relist(store::Connection& c, const std::string& name, const User& h, const User& o)
{
    // Both checks were found equal in sharedKey, so this side's check names the key of both.
    const std::string check(entry_list::split(h.check).first);
    const DataKey* key = keyring::find(name, check);
    if (key == nullptr)
        return Outcome::Unreadable;
    std::set<std::pair<std::string, std::int64_t>> named;
    for (const User* side : {&h, &o}) {
        const std::optional<entry_list::Items> items = entry_list::verify(*key, name, entry_list::split(side->check).second);
        if (!items)
            return Outcome::Damaged;
        for (const entry_list::Item& item : *items)
            named.emplace(item.uid, item.version);
    }
    // Resolved again after the entries were written, so the identities and numbers are those the
    // merged table now holds.
    const entry_ids::Resolved now = entry_ids::resolve(c, name);
    if (now.outcome != Outcome::Done)
        return now.outcome;
    entry_list::Items items;
    // Only live entries are kept, and only when their exact (uid, version) pair appears in either
    // list; an entry at a version neither list named is left off.
    for (const entry_ids::Identity& id : now.entries)
        if (named.count({id.uid, id.version}) != 0)
            items.push_back({id.uid, id.version, id.number});
    return saveList(c, name, *key, std::move(items));
}

Record recordOf(const Copy& copy, const std::string& name)
{
    const auto it = copy.records.find(userKey(name));
    // A user with no record counts as changed at time 0 and not deleted.
    return it == copy.records.end() ? Record{} : it->second;
}

Plan makePlan(const Copy& here, const Copy& there)
{
    Plan plan;
    // The record both copies end with: the later one (a deletion on a tie).
    for (const auto& [key, o] : there.records) {
        const auto h = here.records.find(key);
        // The later time wins, and on equal times the deletion wins, since true sorts above false.
        // For example, here {100, false} against there {100, true} is rewritten. Records found
        // only here stay.
        if (h == here.records.end() || std::tie(o.changed, o.deleted) > std::tie(h->second.changed, h->second.deleted))
            plan.records.push_back({key, o.changed, o.deleted});
    }
    for (const auto& [name, o] : there.users) {
        const auto hit = here.users.find(name);
        if (hit == here.users.end()) {
            // Not created here, or deleted here: deleted after the other copy last changed it, it stays so.
            const Record h = recordOf(here, name);
            // The comparison is >=, so on a tie this copy's deletion stays. For example, here
            // deleted at 500 and there last changed at 400 leaves the user out.
            if (h.deleted && h.changed >= o.latest())
                continue;
            // A user that has no table in the other copy is not created here.
            if (!o.hasTable)
                continue;
            plan.users.push_back({name, Plan::UserChange::Create, &o});
            continue;
        }
        const User& h = hit->second;
        if (h.sealed || o.sealed) {
            // Identical books need no key and are skipped.
            if (sameBook(h, o))
                continue;
            const SharedKey shared = sharedKey(name, h, o);
            if (shared == SharedKey::Held) {
                planBook(name, h, o, plan);
                // A new list is made only when at least one entry of the book is written.
                if (plan.books.count(name) != 0)
                    plan.relist.insert(name);
                continue;
            }
            plan.leftAlone.push_back(name);
            if (shared == SharedKey::NotHeld)
                plan.needKey.push_back(name);
            continue;
        }
        // The passwords must differ and the other side's (time, password1, password2) tuple must
        // rank higher. Without records both times are 0, so the bytes decide, and they decide the
        // same way whichever copy merges into which.
        if (std::tie(h.password1, h.password2) != std::tie(o.password1, o.password2)
            && std::tie(o.changed, o.password1, o.password2) > std::tie(h.changed, h.password1, h.password2))
            plan.users.push_back({name, Plan::UserChange::Password, &o});
        // Entries of plain books are merged only where both copies have the table.
        if (h.hasTable && o.hasTable)
            planBook(name, h, o, plan);
    }
    // Users the other copy deleted after every change here.
    for (const auto& [name, h] : here.users) {
        if (there.users.count(name) != 0)
            continue;
        const Record o = recordOf(there, name);
        // This test is strict, unlike the >= at 358: a deletion at the same time as the last
        // change here leaves the user.
        if (o.deleted && o.changed > h.latest())
            plan.users.push_back({name, Plan::UserChange::Delete, nullptr});
    }
    return plan;
}

struct Writer {
    store::Connection& c;
    MergeReport& report;
    // Cached so several inserts in one transaction get distinct numbers without writing in
    // between.
    std::map<std::string, long long> next;  // per user: the next free entry number
    bool numbersUsedUp = false;

    bool ok(const store::ExecResult& r) { return r.ok; }

    bool nextNumber(const std::string& user, std::string& out)
    {
        auto it = next.find(user);
        if (it == next.end()) {
            const store::Result r = c.query(store::sql::nextId(user));
            if (r.isFailure())
                return false;
            const store::NextNumber n = store::nextNumber(store::readAsText(r.read("ID")));
            // A next number that does not fit becomes LLONG_MAX, which the check below refuses.
            it = next.emplace(user, n.fits ? number(n.text) : LLONG_MAX).first;
        }
        // Numbers up to INT32_MAX are issued. For example, 2147483647 is handed out, and the next
        // call sets numbersUsedUp.
        if (it->second > INT32_MAX) {
            numbersUsedUp = true;
            return false;
        }
        out = std::to_string(it->second++);
        return true;
    }

    // Writes down the identity `item` ends with.
    bool identity(const std::string& user, const std::string& number, const Item& item)
    {
        entry_ids::Identity id;
        // A deleted entry's identity is stored without a number.
        id.number = item.deleted ? std::string() : number;
        id.deleted = item.deleted;
        id.uid = item.uid;
        id.version = item.version;
        id.changed = item.changed;
        return entry_ids::write(c, user, id) == Outcome::Done;
    }

    bool insertEntry(const std::string& user, const Item& item)
    {
        std::string n;
        if (!nextNumber(user, n))
            return false;
        // Counted before the write; if anything fails, failed() replaces the whole report, so the
        // count never shows.
        ++report.entriesAdded;
        return ok(c.execute(store::sql::entryInsert(user, n, item.account, item.password, item.note)))
               && identity(user, n, item);
    }

    bool createUser(const std::string& name, const User& o)
    {
        ++report.usersAdded;
        if (!ok(c.execute(store::sql::userInsert(name, o.password1, o.password2)))
            || !ok(c.execute(store::sql::entryTableCreate(name))) || !dropKey(c, name))
            return false;
        // Entries this copy deleted (with the user, say) stay deleted.
        const auto deletedHere = [&](const Item& item) {
            // Reads the identity this store holds for the uid; a deleted one keeps the entry from
            // coming back.
            const entry_ids::Found f = entry_ids::byUid(c, name, item.uid);
            return !f.ids.empty() && f.ids.front().deleted;
        };
        if (o.sealed) {
            // Sealed cells are bound to their entry numbers: the book is copied as it is.
            if (!ok(c.execute(store::sql::keysTableCreate()))
                || !ok(c.execute(store::sql::keyInsert(name, o.wrapped, o.check))))
                return false;
            for (const auto& [uid, item] : o.items) {
                if (deletedHere(item))
                    continue;
                if (!item.deleted) {
                    ++report.entriesAdded;
                    // Inserted under the other copy's own number, not one from nextNumber.
                    if (!ok(c.execute(store::sql::entryInsert(name, item.number, item.account, item.password, item.note))))
                        return false;
                }
                if (!identity(name, item.number, item))
                    return false;
            }
            return true;
        }
        for (const auto& [uid, item] : o.items)
            if (!deletedHere(item) && (item.deleted ? !identity(name, "", item) : !insertEntry(name, item)))
                return false;
        return true;
    }

    bool apply(const Plan::EntryChange& e)
    {
        // The entry is new here: its deletion is recorded, or it is inserted.
        if (e.here == nullptr) {
            if (e.final->deleted)
                return identity(e.user, "", *e.final);
            return insertEntry(e.user, *e.final);
        }
        if (e.final->deleted) {
            // Already deleted here, so only the identity changes.
            if (e.here->deleted)
                return identity(e.user, "", *e.final);
            ++report.entriesDeleted;
            return ok(c.execute(store::sql::entryRowDelete(e.user, e.here->rowid))) && identity(e.user, "", *e.final);
        }
        // If only the version or time differs, the row stays as it is and only the identity is
        // rewritten.
        const bool texts = e.here->account != e.final->account || e.here->password != e.final->password
                           || e.here->note != e.final->note;
        if (texts) {
            ++report.entriesChanged;
            const store::ExecResult r = c.execute(store::sql::entryRowUpdate(e.user, e.here->rowid, e.final->account,
                                                                            e.final->password, e.final->note));
            // No change at all means the row is gone, and the merge fails rather than write an
            // identity without its row.
            if (!r.ok || r.changes != 1)
                return false;
        }
        // The entry keeps the number it has here.
        return identity(e.user, e.here->number, *e.final);
    }
};

}  // namespace

MergeReport mergeFrom(store::Connection& c, const std::string& otherPath, const std::string& password)
{
    store::Connection other;
    // When the other store cannot be opened, the outcome stays Done and only otherUnusable and
    // otherError report it.
    if (!other.open(otherPath, password)) {
        MergeReport report;
        report.otherUnusable = true;
        report.otherError = other.lastError();
        return report;
    }
    return mergeFrom(c, other);
}

MergeReport mergeFrom(store::Connection& c, store::Connection& other)
{
    MergeReport report;
    const Copy there = readCopy(other);
    // A failure reading the other copy is reported apart from this copy's outcome.
    if (there.outcome != Outcome::Done) {
        report.otherUnusable = true;
        report.otherError = other.lastError();
        return report;
    }
    {
        // This first read and plan run without the write lock, so a merge with nothing to do never
        // opens a transaction.
        const Copy here = readCopy(c);
        if (here.outcome != Outcome::Done) {
            report.outcome = here.outcome;
            return report;
        }
        const Plan plan = makePlan(here, there);
        report.protectedLeft = plan.leftAlone;
        report.protectedNeedKey = plan.needKey;
        if (plan.empty())
            return report;
    }
    // Something differs: read this copy again under the write lock, and write.
    Transaction t(c);
    if (!t.begun()) {
        report.outcome = writeFailure(c);
        return report;
    }
    // Read again inside the transaction, so the plan reflects any change another program committed
    // meanwhile.
    Copy here = readCopy(c);
    if (here.outcome != Outcome::Done) {
        report.outcome = here.outcome;
        return report;
    }
    Plan plan = makePlan(here, there);
    // A book about to be written has its derived identities written down first, as every write
    // of the core does, so that what is written next finds them stored.
    bool adopted = false;
    for (const std::string& name : plan.books) {
        // Only books that hold derived identities need adoption.
        if (here.users.at(name).complete)
            continue;
        if (const Outcome o = entry_ids::adopt(c, name, entry_ids::Adoption::Always); o != Outcome::Done) {
            report.outcome = o;
            return report;
        }
        adopted = true;
    }
    if (adopted) {
        // After adoption the identities are stored, so the copy is read and planned again to match
        // what the table now holds.
        here = readCopy(c);
        if (here.outcome != Outcome::Done) {
            report.outcome = here.outcome;
            return report;
        }
        plan = makePlan(here, there);
    }
    report.protectedLeft = plan.leftAlone;
    report.protectedNeedKey = plan.needKey;
    if (plan.empty()) {
        // Adoption has already written, so the transaction is committed even though the plan is
        // empty.
        if (adopted && !t.commit())
            report.outcome = writeFailure(c);
        return report;
    }
    Writer w{c, report, {}};
    const auto failed = [&] {
        // The report is reset so the counts of a rolled-back write are not reported; a used-up
        // numbering is told apart from a refused write.
        const Outcome o = w.numbersUsedUp ? Outcome::NumbersUsedUp : writeFailure(c);
        report = MergeReport{};
        report.outcome = o;
        return report;
    };
    // Steps run in order: records, users, entries, new lists, then commit. The lists come after
    // the entries because relist resolves the table as written.
    if (!plan.records.empty() && !w.ok(c.execute(store::sql::usersTableCreate())))
        return failed();
    for (const Plan::RecordChange& r : plan.records)
        if (!w.ok(c.execute(store::sql::userRecordDelete(r.name)))
            || !w.ok(c.execute(store::sql::userRecordInsert(r.name, r.changed, r.deleted))))
            return failed();
    for (const Plan::UserChange& u : plan.users) {
        switch (u.what) {
        case Plan::UserChange::Create:
            // A table of that name left without its user (an older store): not overwritten.
            if (store::tableNameCollides(c, u.name)) {
                // The name is reported with the left-alone books and nothing is written for it.
                report.protectedLeft.push_back(u.name);
                break;
            }
            if (!w.createUser(u.name, *u.there))
                return failed();
            break;
        case Plan::UserChange::Password:
            ++report.passwordsTaken;
            if (!w.ok(c.execute(store::sql::passwordUpdate(u.there->password1, u.there->password2, u.name))))
                return failed();
            break;
        case Plan::UserChange::Delete:
            ++report.usersDeleted;
            // Every entry's identity is recorded as deleted, then the user row, the table and the
            // key row go.
            if (entry_ids::recordDeleteAll(c, u.name) != Outcome::Done || !w.ok(c.execute(store::sql::userDelete(u.name)))
                || !w.ok(c.execute(store::sql::entryTableDrop(u.name))) || !dropKey(c, u.name))
                return failed();
            break;
        }
    }
    for (const Plan::EntryChange& e : plan.entries)
        if (!w.apply(e))
            return failed();
    for (const std::string& name : plan.relist)
        if (const Outcome o = relist(c, name, here.users.at(name), there.users.at(name)); o != Outcome::Done) {
            report = MergeReport{};
            // Refused is reported as the connection's write failure; any other outcome is passed
            // through.
            report.outcome = o == Outcome::Refused ? writeFailure(c) : o;
            return report;
        }
    if (!t.commit())
        return failed();
    report.wrote = true;
    return report;
}

void addWrites(MergeReport& sum, const MergeReport& r)
{
    // Only the write counts and the wrote flag are summed; the outcome, the other copy's state and
    // the name lists in sum stay as they were.
    sum.wrote = sum.wrote || r.wrote;
    sum.usersAdded += r.usersAdded;
    sum.usersDeleted += r.usersDeleted;
    sum.passwordsTaken += r.passwordsTaken;
    sum.entriesAdded += r.entriesAdded;
    sum.entriesChanged += r.entriesChanged;
    sum.entriesDeleted += r.entriesDeleted;
}

}  // namespace accounts
