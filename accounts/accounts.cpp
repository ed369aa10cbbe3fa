// The account core's actions. Entry reads and writes go through the few helpers at the top
// (ownTable, the listing loop, changeChecked), so whatever is done to entry texts on their way in
// or out is done in one place.
#include "accounts/accounts.h"

#include "store/ascii.h"

#include <charconv>

namespace accounts {

bool isStoreProblem(Outcome outcome)
{
    return outcome == Outcome::Busy || outcome == Outcome::Damaged || outcome == Outcome::Unreadable;
}

store::Failure storeFailure(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return store::Failure::None;
    case Outcome::Busy:
        return store::Failure::Busy;
    case Outcome::Damaged:
        return store::Failure::Damaged;
    case Outcome::Unreadable:
        return store::Failure::Unreadable;
    default:
        return store::Failure::Refused;
    }
}

namespace {

Outcome fromFailure(store::Failure failure)
{
    switch (failure) {
    case store::Failure::None:
        return Outcome::Done;
    case store::Failure::Busy:
        return Outcome::Busy;
    case store::Failure::Damaged:
        return Outcome::Damaged;
    case store::Failure::Unreadable:
        return Outcome::Unreadable;
    case store::Failure::Refused:
        break;
    }
    return Outcome::Refused;
}

// A read that failed: why, as the connection says (never Done).
Outcome readFailure(const store::Connection& c)
{
    const Outcome o = fromFailure(c.lastFailure());
    return o == Outcome::Done ? Outcome::Refused : o;
}

// A change the store did not carry out; a file that cannot be written says so.
Outcome writeFailure(const store::Connection& c)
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
Outcome ownTable(store::Connection& c, const std::string& user)
{
    if (store::checkNameForm(user) != store::NameCheck::Ok)
        return Outcome::NoSuchUser;
    if (store::tableExistsExactly(c, user))
        return Outcome::Done;
    const Outcome o = fromFailure(c.lastFailure());
    return o == Outcome::Done ? Outcome::NoSuchUser : o;
}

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

// Runs `statement` on the user's own table under the write lock; with `shown`, only while every
// row under the entry's number still holds the texts shown. Numbers are given out again (largest
// + 1), so another copy of the program may have deleted the entry the user saw and added one that
// took its number.
Outcome changeChecked(store::Connection& c, const std::string& user, const Entry* shown, const std::string& statement)
{
    Transaction t(c);
    if (!t.begun())
        return writeFailure(c);
    if (const Outcome own = ownTable(c, user); own != Outcome::Done)
        return own;
    if (shown != nullptr) {
        store::Result stored = c.query(store::sql::entryByNumber(user, shown->number));
        if (stored.isFailure())
            return readFailure(c);
        if (stored.atEnd())
            return Outcome::NoSuchEntry;
        for (; !stored.atEnd(); stored.moveNext())
            if (store::readAsText(stored.read(1)) != shown->account || store::readAsText(stored.read(2)) != shown->password
                || store::readAsText(stored.read(3)) != shown->note)
                return Outcome::ChangedMeanwhile;
    }
    const store::ExecResult done = c.execute(statement);
    if (!done.ok || !t.commit())
        return writeFailure(c);
    if (shown != nullptr && done.changes == 0)
        return Outcome::NoSuchEntry;
    return Outcome::Done;
}

}  // namespace

// ---- Users ----

Outcome checkSignIn(store::Connection& c, const std::string& name, const std::string& password)
{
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
    return store::readAsText(found.read("password1")) == password ? Outcome::Done : Outcome::WrongPassword;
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

Creation createUser(store::Connection& c, const std::string& name, const std::string& password,
                    const std::string& repeated)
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
    Transaction t(c);
    const auto failed = [&] {
        out.outcome = writeFailure(c);
        return out;
    };
    if (!t.begun())
        return failed();
    const store::ExecResult row = c.execute(store::sql::userInsert(name, password, repeated));
    if (!row.ok || row.changes != 1)
        return failed();
    if (!c.execute(store::sql::entryTableCreate(name)).ok || !t.commit())
        return failed();
    return out;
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
    if (ownsTable && !c.execute(store::sql::entryTableDrop(name)).ok)
        return writeFailure(c);
    if (!t.commit())
        return writeFailure(c);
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
    Transaction t(c);
    if (!t.begun())
        return writeFailure(c);
    const store::ExecResult r = c.execute(store::sql::passwordUpdate(password, repeated, name));
    if (!r.ok)
        return writeFailure(c);
    if (r.changes < 1)
        return Outcome::NoSuchUser;
    if (!t.commit())
        return writeFailure(c);
    return Outcome::Done;
}

// ---- Entries ----

Outcome listEntries(store::Connection& c, const std::string& user, EntryReader& reader)
{
    if (const Outcome own = ownTable(c, user); own != Outcome::Done)
        return own;
    store::Result result = c.query(store::sql::entryListing(user));
    if (result.isFailure())
        return readFailure(c);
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
    else if (const store::ExecResult done = c.execute(store::sql::entryInsert(user, next.text, account, password, note));
             !done.ok || done.changes != 1 || !t.commit())
        out.outcome = writeFailure(c);
    return out;
}

Outcome changeEntry(store::Connection& c, const std::string& user, const Entry& shown, const std::string& account,
                    const std::string& password, const std::string& note)
{
    return changeChecked(c, user, &shown, store::sql::entryUpdate(user, account, password, note, shown.number));
}

Outcome deleteEntry(store::Connection& c, const std::string& user, const Entry& shown)
{
    return changeChecked(c, user, &shown, store::sql::entryDelete(user, shown.number));
}

Outcome deleteAllEntries(store::Connection& c, const std::string& user)
{
    return changeChecked(c, user, nullptr, store::sql::entryDeleteAll(user));
}

}  // namespace accounts
