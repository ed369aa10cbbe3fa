// SPDX-License-Identifier: GPL-3.0-or-later
// Two copies of one store changed apart, merged both ways: both reach the same rows, and a second
// merge writes nothing.
#include "accounts/entry_ids.h"
#include "accounts/merge.h"
#include "accounts/protection.h"
#include "accounts/shared_folder.h"
#include "store/protected_statements.h"
#include "store/sync_folder.h"
#include "store/sync_statements.h"
#include "tests/support/program_dir.h"
#include "tests/support/protection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cstdio>
#include <functional>

using testsupport::ProgramDir;

namespace {

// Converts a QString to the std::string the account core and the SQL builders take; q below goes
// the other way, so names like "张三" pass through in UTF-8 both ways.
std::string s(const QString& q)
{
    return q.toStdString();
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A copy of the store as a computer keeps it. Changes go in as the account core writes them:
// entry rows, and beside them the entry's identity (a deletion leaves its identity as a record)
// and the record of users, at the times given.
struct Side {
    // The directory is made with false; its store file is then overwritten by the constructor, so
    // a Side holds only the bytes it was given.
    ProgramDir dir{false};

    // A Side is copied by handing it another Side's bytes(): the two files then share content and
    // nothing else, so changing one never touches the other.
    explicit Side(const QByteArray& bytes) { dir.writeFile("management.mdb", bytes); }

    // Any statement that fails stops the test with the SQL itself as the message, which names the
    // step that broke a case.
    void run(const std::string& sql) { QVERIFY2(dir.exec(q(sql)), sql.c_str()); }
    // Opens a connection of its own on every call and reads one row as text, so it sees whatever
    // earlier raw statements or core calls have written to the file.
    std::string one(const std::string& sql)
    {
        store::Connection c;
        c.open(dir.storePath(), store::kDatabasePassword);
        return store::readAsText(c.query(sql).read(1));
    }

    // An identity row as the core keeps it, at the time given.
    void identity(const QString& user, const std::string& number, const std::string& uid, std::int64_t version,
                  std::int64_t at, bool deleted = false)
    {
        // Each identity write uses a fresh connection, like every other Side helper, so no open
        // connection holds stale state between steps.
        store::Connection c;
        c.open(dir.storePath(), store::kDatabasePassword);
        accounts::entry_ids::Identity id;
        // A tombstone keeps no number, so a later entry that reuses the number cannot be matched
        // to the deleted identity.
        id.number = deleted ? std::string() : number;
        id.deleted = deleted;
        id.uid = uid;
        id.version = version;
        id.changed = at;
        QCOMPARE(accounts::entry_ids::write(c, s(user), id), accounts::Outcome::Done);
    }
    // Returns a default Identity when no row has that number, as for rows added with identity
    // false.
    accounts::entry_ids::Identity identityOf(const QString& user, const std::string& number)
    {
        store::Connection c;
        c.open(dir.storePath(), store::kDatabasePassword);
        const auto found = accounts::entry_ids::byNumber(c, s(user), number);
        return found.ids.empty() ? accounts::entry_ids::Identity{} : found.ids.front();
    }

    // identity false: as an older program added it, with no identity row.
    void add(const QString& user, const QString& account, const QString& password, long long at,
             bool identity = true)
    {
        // New rows are numbered one past the largest ID: with IDs 1 and 2 the next is "3"; empty
        // text from the read counts as 0, so numbering then starts at 1.
        const std::string largest = one("select max(ID) from [" + s(user) + "]");
        const std::string next = std::to_string((largest.empty() ? 0 : std::stoll(largest)) + 1);
        // Every row gets the note "n", which is why each expected row ends in "|n".
        run(store::sql::entryInsert(s(user), next, s(account), s(password), "n"));
        // The uid is "user/account", for example "bob/e1", at version 1 and time at; the same
        // account added on two sides therefore shares one uid, while different accounts never
        // clash.
        if (identity)
            this->identity(user, next, s(user + "/" + account), 1, at);
    }
    std::string numberOf(const QString& user, const QString& account)
    {
        // Looks the row up by its 用户名 column. Only the first row read is returned, so the cases
        // give each account name once per user when it is later changed or removed.
        return one("select ID from [" + s(user) + "] where 用户名='" + s(account) + "'");
    }
    void change(const QString& user, const QString& account, const QString& password, long long at)
    {
        // The identity is read before the update and written back with the same uid, one version
        // higher and stamped with at. Merges weigh version and time, so both must move with each
        // change.
        const std::string n = numberOf(user, account);
        const accounts::entry_ids::Identity id = identityOf(user, n);
        run("update [" + s(user) + "] set 口令='" + s(password) + "' where ID=" + n);
        identity(user, n, id.uid, id.version + 1, at);
    }
    void remove(const QString& user, const QString& account, long long at)
    {
        // A removal deletes the row and leaves a tombstone one version higher. This lets a merge
        // tell a deletion here apart from an entry the other side never had.
        const std::string n = numberOf(user, account);
        const accounts::entry_ids::Identity id = identityOf(user, n);
        run("delete from [" + s(user) + "] where ID=" + n);
        identity(user, n, id.uid, id.version + 1, at, true);
    }
    void record(const QString& user, long long at, bool deleted)
    {
        // The users table is created before each record is written. Deleting and then inserting
        // keeps one record per user key, holding the latest time and whether the user was deleted.
        run(store::sql::usersTableCreate());
        run(store::sql::userRecordDelete(accounts::userKey(s(user))));
        run(store::sql::userRecordInsert(accounts::userKey(s(user)), at, deleted));
    }
    void newUser(const QString& user, const QString& password, long long at)
    {
        // The user is added and then recorded as live at time at, so a merge can weigh this
        // creation against a deletion on the other side.
        dir.addUser(user, password);
        record(user, at, false);
    }
    void password(const QString& user, const QString& password, long long at)
    {
        // The record's time is what decides between two password changes: in the case with times
        // 300 and 200, "late" wins although it was applied to side a.
        run(store::sql::passwordUpdate(s(password), s(password), s(user)));
        record(user, at, false);
    }
    void dropUser(const QString& user, long long at)
    {
        // The user row and the user's entry table both go, and the record marks the user deleted
        // at at. A later entry on the other side (200 against 100) keeps the user.
        run(store::sql::userDelete(s(user)));
        run(store::sql::entryTableDrop(s(user)));
        record(user, at, true);
    }

    // Every user with the password, and every entry, in a fixed order: what both sides must agree on.
    QStringList rows()
    {
        // Users and their entries are sorted, for example "bob pw: e1|p1|n, e2|p2|n". This makes
        // the result independent of the order a store keeps its rows in, so two merged copies
        // compare equal.
        QStringList out;
        for (const QString& user : dir.users()) {
            QStringList entries = dir.entries(user);
            entries.sort();
            out << user + " " + dir.storedPassword(user) + ": " + entries.join(", ");
        }
        out.sort();
        return out;
    }
    // The whole file as bytes, used to seed new Sides and to prove that a merge left a file
    // exactly as it was.
    QByteArray bytes() const { return dir.readFile("management.mdb"); }
};

// Merges from's file into into's store through a fresh connection on into's path; the report says
// what was done and whether anything was written.
accounts::MergeReport merge(Side& into, Side& from)
{
    store::Connection c;
    c.open(into.dir.storePath(), store::kDatabasePassword);
    return accounts::mergeFrom(c, from.dir.storePath());
}

// base builds the common ancestor; a and b are applied to separate copies of it, and expected is
// what rows() must give on both sides after merging.
struct Case {
    const char* name;
    std::function<void(Side&)> base, a, b;
    QStringList expected;  // rows of both sides once merged
    QStringList leftAlone = {};
};

// The ancestor both sides start from: bob (password pw) with entries e1 and e2.
void bob(Side& s)
{
    // Everything in the ancestor is stamped at time 10, earlier than any change in the cases (100
    // and up), so every later change outweighs it.
    s.dir.addUser("bob", "pw");
    s.add("bob", "e1", "p1", 10);
    s.add("bob", "e2", "p2", 10);
}

const std::vector<Case>& cases()
{
    // Built once on first use and shared by every pass of bothWays.
    static const std::vector<Case> all = {
        {"adds on both sides", bob, [](Side& s) { s.add("bob", "a", "pa", 100); },
         [](Side& s) { s.add("bob", "b", "pb", 200); }, {"bob pw: a|pa|n, b|pb|n, e1|p1|n, e2|p2|n"}},
        {"a change on one side", bob, [](Side& s) { s.change("bob", "e1", "new", 100); }, [](Side&) {},
         {"bob pw: e1|new|n, e2|p2|n"}},
        {"the same entry changed on both: the later change", bob, [](Side& s) { s.change("bob", "e1", "early", 100); },
         [](Side& s) { s.change("bob", "e1", "late", 200); }, {"bob pw: e1|late|n, e2|p2|n"}},
        {"changed twice on one side, once later on the other: the higher version", bob,
         [](Side& s) {
             // Two changes here raise e1 from version 1 to 3, against version 2 at time 200 on the
             // other side: the expected "twice" shows that the higher version beats the later
             // time.
             s.change("bob", "e1", "x", 100);
             s.change("bob", "e1", "twice", 110);
         },
         [](Side& s) { s.change("bob", "e1", "once", 200); }, {"bob pw: e1|twice|n, e2|p2|n"}},
        {"deleted on one side, changed later on the other: stays deleted", bob,
         [](Side& s) { s.remove("bob", "e1", 100); }, [](Side& s) { s.change("bob", "e1", "late", 200); },
         {"bob pw: e2|p2|n"}},
        {"one adds and deletes, the other adds and changes", bob,
         [](Side& s) {
             // Both steps share time 100; the deletion of e2 must hold even though side b never
             // touched e2.
             s.add("bob", "a", "pa", 100);
             s.remove("bob", "e2", 100);
         },
         [](Side& s) {
             s.add("bob", "b", "pb", 200);
             s.change("bob", "e1", "new", 200);
         },
         {"bob pw: a|pa|n, b|pb|n, e1|new|n"}},
        {"users created on either side", bob,
         [](Side& s) {
             // carol and her entry exist only on side a, and dave only on side b, so each merge
             // direction has to add a user it lacked.
             s.newUser("carol", "c", 100);
             s.add("carol", "ca", "cp", 100);
         },
         [](Side& s) { s.newUser("dave", "d", 200); },
         {"bob pw: e1|p1|n, e2|p2|n", "carol c: ca|cp|n", "dave d: "}},
        {"a password changed on one side", bob, [](Side&) {}, [](Side& s) { s.password("bob", "changed", 200); },
         {"bob changed: e1|p1|n, e2|p2|n"}},
        {"passwords changed on both sides: the later", bob, [](Side& s) { s.password("bob", "late", 300); },
         [](Side& s) { s.password("bob", "early", 200); }, {"bob late: e1|p1|n, e2|p2|n"}},
        {"a user deleted on one side", [](Side& s) { bob(s), s.newUser("carol", "c", 10); },
         [](Side& s) { s.dropUser("carol", 100); }, [](Side&) {}, {"bob pw: e1|p1|n, e2|p2|n"}},
        {"a user deleted on one side, but given an entry later on the other: kept",
         [](Side& s) { bob(s), s.newUser("carol", "c", 10); }, [](Side& s) { s.dropUser("carol", 100); },
         [](Side& s) { s.add("carol", "ca", "cp", 200); }, {"bob pw: e1|p1|n, e2|p2|n", "carol c: ca|cp|n"}},
        {"a store from before identities: both sides add as older programs did",
         [](Side& s) {
             // Rows added with identity false and time 0 have no identity row, as in a store an
             // older program wrote; the two alike rows under numbers 1 and 2 must stay two after
             // merging.
             s.dir.addUser("bob", "pw");
             s.add("bob", "e1", "p1", 0, false);
             s.add("bob", "e1", "p1", 0, false);  // two alike rows stay two
         },
         [](Side& s) { s.add("bob", "a", "pa", 100, false); }, [](Side& s) { s.add("bob", "b", "pb", 100); },
         {"bob pw: a|pa|n, b|pb|n, e1|p1|n, e1|p1|n"}},
        {"through the account core: adds, a change and a deletion", bob,
         [](Side& s) {
             // Here the account core writes the rows and identities itself, rather than the Side
             // helpers.
             store::Connection c;
             c.open(s.dir.storePath(), store::kDatabasePassword);
             QCOMPARE(accounts::addEntry(c, "bob", "a", "pa", "n").outcome, accounts::Outcome::Done);
             // The entry to delete is given by its looked-up number and its current cells.
             QCOMPARE(accounts::deleteEntry(c, "bob", {s.numberOf("bob", "e2"), "e2", "p2", "n"}), accounts::Outcome::Done);
         },
         [](Side& s) {
             store::Connection c;
             c.open(s.dir.storePath(), store::kDatabasePassword);
             QCOMPARE(accounts::addEntry(c, "bob", "b", "pb", "n").outcome, accounts::Outcome::Done);
             // The entry is rebuilt with its looked-up number before the change, because side b's
             // own add may have taken a new number.
             const accounts::Entry e2{s.numberOf("bob", "e2"), "e2", "p2", "n"};
             QCOMPARE(accounts::changeEntry(c, "bob", e2, "e2", "changed", "n"), accounts::Outcome::Done);
             // Changing bob's password on side b alone must reach both merged copies, giving "bob
             // new" in the expected rows.
             QCOMPARE(accounts::setPassword(c, "bob", "new", "new"), accounts::Outcome::Done);
         },
         {"bob new: a|pa|n, b|pb|n, e1|p1|n"}},
    };
    return all;
}

}  // namespace

class TestMerge : public QObject {
    Q_OBJECT

private slots:
    void bothWays();
    void protectedBooks();
    void protectedBooksUnderOneKey_data();
    void protectedBooksUnderOneKey();
    void otherCopyUnusable();
    void conflictCopyNames_data();
    void conflictCopyNames();
    void ignoreFile();
    void foldIn();
    void replacedDuringWrite();
};

void TestMerge::bothWays()
{
    // Each case gets fresh copies, so no store is shared between cases.
    for (const Case& c : cases()) {
        const QByteArray name = c.name;
        // A temporary ProgramDir gives a freshly made store file, whose bytes seed the ancestor.
        Side base(ProgramDir().readFile("management.mdb"));
        c.base(base);
        Side a(base.bytes()), b(base.bytes());
        c.a(a);
        c.b(b);
        // The merges run on fresh copies of a and b, so a and b stay as they were and can serve as
        // the other side in both directions.
        Side aThenB(a.bytes()), bThenA(b.bytes());
        const accounts::MergeReport ab = merge(aThenB, b);
        const accounts::MergeReport ba = merge(bThenA, a);
        QVERIFY2(ab.outcome == accounts::Outcome::Done && ba.outcome == accounts::Outcome::Done, name);
        QCOMPARE(aThenB.rows(), c.expected);
        QCOMPARE(bThenA.rows(), c.expected);
        // Everything is in: merging again, either way, writes nothing.
        for (auto [into, from] : {std::pair{&aThenB, &b}, {&bThenA, &a}, {&aThenB, &bThenA}, {&bThenA, &aThenB}}) {
            // Four pairs, including the two merged results into each other; each must leave the
            // report's wrote unset and the file byte for byte unchanged.
            const QByteArray before = into->bytes();
            const accounts::MergeReport again = merge(*into, *from);
            QVERIFY2(!again.wrote, name);
            QVERIFY2(into->bytes() == before, name);
        }
    }
}

void TestMerge::protectedBooks()
{
    testsupport::lowerSealingCost();
    Side base(ProgramDir().readFile("management.mdb"));
    bob(base);
    base.dir.addUser("eve", "ep");
    base.dir.addEntry("eve", "secret", "sp", "n");
    // eve's book is protected here, so both sides start from the same sealed cells.
    QVERIFY(testsupport::protectUser(base.dir, "eve", "ep"));
    const QStringList eveRows = base.dir.entries("eve");  // sealed texts, as stored

    // The protected book alike on both sides: everything else merges; the sealed cells stay as they are.
    {
        // eve is alike on both sides and only bob changes, so eve is not reported as left alone.
        Side a(base.bytes()), b(base.bytes());
        a.add("bob", "a", "pa", 100);
        const accounts::MergeReport r = merge(b, a);
        QCOMPARE(r.protectedLeft, std::vector<std::string>{});
        QCOMPARE(b.rows(), a.rows());
        QCOMPARE(b.dir.entries("eve"), eveRows);
    }
    // The protected book changed on one side: left to the user, nothing lost on either side.
    {
        Side a(base.bytes()), b(base.bytes());
        // A raw insert into eve's table on side a makes the two copies of the protected book
        // differ. The merge then reports eve as left to the user, leaves b's rows as they were,
        // and side a keeps its extra row.
        a.run(store::sql::entryInsert("eve", "9", "sealed?", "x", "y"));
        const QStringList before = b.rows();
        const accounts::MergeReport r = merge(b, a);
        QCOMPARE(r.protectedLeft, std::vector<std::string>{"eve"});
        QCOMPARE(b.rows(), before);
        QCOMPARE(a.dir.entries("eve").size(), eveRows.size() + 1);
    }
    // A protected user only the other copy has arrives whole, sealed as it was.
    {
        Side a(base.bytes()), b(base.bytes());
        // Side b drops eve and then deletes her user record too, so nothing on b speaks of eve.
        // The merge must add her from a, sealed rows and key lookup alike.
        b.dropUser("eve", 1);
        b.run(store::sql::userRecordDelete(accounts::userKey("eve")));
        const accounts::MergeReport r = merge(b, a);
        QCOMPARE(r.usersAdded, std::size_t(1));
        QCOMPARE(b.dir.entries("eve"), eveRows);
        QCOMPARE(b.one(store::sql::keyLookup("eve")), a.one(store::sql::keyLookup("eve")));
    }
}

// How side b's copy of eve's protected book differs before the merge; each value picks the outcome
// in the data rows below.
enum class OtherSide { Changed, KeyNotHeld, AnotherKey, Unprotected };
Q_DECLARE_METATYPE(OtherSide)

void TestMerge::protectedBooksUnderOneKey_data()
{
    QTest::addColumn<OtherSide>("other");
    QTest::addColumn<bool>("merged");    // else left alone, as it was here
    QTest::addColumn<bool>("needsKey");  // left alone for want of the password
    // merged means eve is merged entry by entry; needsKey means she is left alone because this
    // process holds no key.
    QTest::newRow("both sides changed, the key held here") << OtherSide::Changed << true << false;
    QTest::newRow("both sides changed, no password given") << OtherSide::KeyNotHeld << false << true;
    QTest::newRow("a password changed on one side: two data keys") << OtherSide::AnotherKey << false << false;
    QTest::newRow("protected on one side only") << OtherSide::Unprotected << false << false;
}

// Copies of one protected book changed apart merge entry by entry when they share the data key and
// this process holds it: sealed cells move as they are, the list is made anew, both sides list the
// same entries and nothing is told as changed outside; otherwise the book is left as it is.
void TestMerge::protectedBooksUnderOneKey()
{
    QFETCH(OtherSide, other);
    QFETCH(bool, merged);
    QFETCH(bool, needsKey);
    testsupport::lowerSealingCost();
    accounts::signOut();  // a key kept from the row before would make this plain eve a damaged book
    Side base(ProgramDir().readFile("management.mdb"));
    base.dir.addUser("eve", "ep");
    base.dir.addEntry("eve", "first", "p1", "n");
    base.dir.addEntry("eve", "second", "p2", "n");
    QVERIFY(testsupport::protectUser(base.dir, "eve", "ep"));
    Side a(base.bytes()), b(base.bytes());
    // Opens the connection and signs eve in, which leaves her key in this process until signOut.
    const auto signIn = [](store::Connection& c, Side& side, const std::string& password) {
        c.open(side.dir.storePath(), store::kDatabasePassword);
        QCOMPARE(accounts::checkSignIn(c, "eve", password), accounts::Outcome::Done);
    };
    // What a side lists of eve's book, all of it checking out.
    const auto listed = [](Side& side, const std::string& password) {
        store::Connection c;
        c.open(side.dir.storePath(), store::kDatabasePassword);
        QStringList out;
        if (accounts::checkSignIn(c, "eve", password) != accounts::Outcome::Done)
            return QStringList{"no sign-in"};
        // Collects each listed entry as "account|password|note" for comparison.
        struct Rows : accounts::EntryReader {
            QStringList* out;
            void row(const accounts::EntryView& e) override
            {
                *out << q(std::string(e.account) + "|" + std::string(e.password) + "|" + std::string(e.note));
            }
        } rows;
        rows.out = &out;
        std::vector<std::string> spoilt, changed;
        // A listing that fails, or that reports any spoilt or changed entry, gives one marker
        // string instead, so the comparison shows what went wrong.
        if (accounts::listEntries(c, "eve", rows, spoilt, changed) != accounts::Outcome::Done || !spoilt.empty()
            || !changed.empty())
            return QStringList{"does not check out"};
        out.sort();
        return out;
    };
    {
        // Side a adds from-a and deletes "second" (number 2).
        store::Connection c;
        signIn(c, a, "ep");
        QCOMPARE(accounts::addEntry(c, "eve", "from-a", "pa", "").outcome, accounts::Outcome::Done);
        QCOMPARE(accounts::deleteEntry(c, "eve", {"2", "second", "p2", "n"}), accounts::Outcome::Done);
    }
    std::string passwordB = "ep";
    {
        // Side b adds from-b and changes "first". Depending on the case it then sets a new
        // password, so eve's book is under another key, or it removes the protection.
        store::Connection c;
        signIn(c, b, "ep");
        QCOMPARE(accounts::addEntry(c, "eve", "from-b", "pb", "").outcome, accounts::Outcome::Done);
        QCOMPARE(accounts::changeEntry(c, "eve", {"1", "first", "p1", "n"}, "first", "changed-on-b", "n"),
                 accounts::Outcome::Done);
        if (other == OtherSide::AnotherKey) {
            passwordB = "ep2";
            QCOMPARE(accounts::setPassword(c, "eve", passwordB, passwordB), accounts::Outcome::Done);
        }
        if (other == OtherSide::Unprotected)
            QCOMPARE(accounts::unprotectUser(c, "eve", "ep"), accounts::Outcome::Done);
    }
    // Both listings are taken before the merge; b's is checked only at the end, and a's is kept to
    // show that a left-alone book lists as before.
    const QStringList listedA = listed(a, "ep"), listedB = listed(b, passwordB);
    QCOMPARE(listedA, (QStringList{"first|p1|n", "from-a|pa|"}));
    // For KeyNotHeld the process signs out and holds no key at all; otherwise it signs in on side
    // a, so the key held is a's.
    if (other == OtherSide::KeyNotHeld)
        accounts::signOut();
    else {
        store::Connection c;
        signIn(c, a, "ep");  // the key this process holds is a's
    }

    // eve's rows as stored in a, to prove that a left-alone book is not written.
    const QStringList entriesA = a.dir.entries("eve");  // as stored
    const accounts::MergeReport ab = merge(a, b);
    QCOMPARE(ab.outcome, accounts::Outcome::Done);
    QCOMPARE(ab.protectedLeft, merged ? std::vector<std::string>{} : std::vector<std::string>{"eve"});
    QCOMPARE(ab.protectedNeedKey, needsKey ? std::vector<std::string>{"eve"} : std::vector<std::string>{});
    if (!merged) {
        QCOMPARE(a.dir.entries("eve"), entriesA);
        QCOMPARE(listed(a, "ep"), listedA);
        return;
    }
    // The reverse merge takes a's merged book into b; in the merged cases nothing may be left to
    // the user.
    const accounts::MergeReport ba = merge(b, a);
    QCOMPARE(ba.outcome, accounts::Outcome::Done);
    QCOMPARE(ba.protectedLeft, std::vector<std::string>{});
    // first carries b's change, "second" stays deleted as on a, and both added entries arrive.
    const QStringList both{"first|changed-on-b|n", "from-a|pa|", "from-b|pb|"};
    QCOMPARE(listed(a, "ep"), both);
    QCOMPARE(listed(b, "ep"), both);
    // Sealed texts only: nothing of the merged entries in plain text in either file.
    for (Side* side : {&a, &b})
        for (const QString& raw : side->dir.entries("eve"))
            for (const QString& cell : raw.split('|'))
                QVERIFY2(cell.startsWith("vorbel-sealed:2$"), qPrintable(cell));
    // A second merge either way writes nothing and leaves the bytes unchanged.
    for (auto [into, from] : {std::pair{&a, &b}, {&b, &a}}) {
        const QByteArray before = into->bytes();
        QVERIFY(!merge(*into, *from).wrote);
        QCOMPARE(into->bytes(), before);
    }
    // b saw three entries before the merge: first, second and from-b.
    QCOMPARE(listedB.size(), 3);
}

void TestMerge::otherCopyUnusable()
{
    Side a(ProgramDir().readFile("management.mdb"));
    ProgramDir junk(false);
    // 4096 bytes of 'x' are not a store, so the merge must report the other copy unusable and
    // write nothing.
    junk.writeFile("management.mdb", QByteArray(4096, 'x'));
    store::Connection c;
    c.open(a.dir.storePath(), store::kDatabasePassword);
    const QByteArray before = a.bytes();
    const accounts::MergeReport r = accounts::mergeFrom(c, junk.storePath());
    QVERIFY(r.otherUnusable);
    QVERIFY(!r.wrote);
    QCOMPARE(a.bytes(), before);
}

void TestMerge::conflictCopyNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("conflict");
    QTest::newRow("syncthing") << "management.sync-conflict-20261213-040000-ABCDEFG.mdb" << true;
    QTest::newRow("nextcloud") << "management (conflicted copy 2026-12-13 040000).mdb" << true;
    QTest::newRow("owncloud") << "management_conflict-20261213-040000.mdb" << true;
    QTest::newRow("dropbox") << "management (work's conflicted copy 2026-12-13).mdb" << true;
    // The store itself, its journal, a dated backup and a sync program's temporary file are not
    // conflict copies.
    QTest::newRow("the store") << "management.mdb" << false;
    QTest::newRow("its journal") << "management.mdb-journal" << false;
    QTest::newRow("a dated backup") << "management-2026-12-13.mdb" << false;
    QTest::newRow("syncthing's temporary") << ".syncthing.management.mdb.tmp" << false;
    // The same conflict pattern around another base name does not count: only copies of management
    // qualify.
    QTest::newRow("another name") << "other.sync-conflict-20261213-040000-ABCDEFG.mdb" << false;
}

void TestMerge::conflictCopyNames()
{
    QFETCH(QString, name);
    QFETCH(bool, conflict);
    QCOMPARE(store::sync::isConflictCopyName(s(name)), conflict);
}

void TestMerge::ignoreFile()
{
    ProgramDir dir;
    // No Syncthing folder: nothing written.
    QVERIFY(store::sync::keepLocalFilesLocal(dir.storePath()));
    QVERIFY(!QFileInfo::exists(dir.file(".stignore")));
    // A Syncthing folder with the user's own lines: ours are added once, theirs stay.
    QDir(dir.path()).mkdir(".stfolder");
    dir.writeFile(".stignore", "*.tmp\n/backups");
    // Run twice so that the test proves the store's lines are added only once and the user's own
    // lines are kept.
    QVERIFY(store::sync::keepLocalFilesLocal(dir.storePath()));
    QVERIFY(store::sync::keepLocalFilesLocal(dir.storePath()));
    const QStringList lines = QString::fromUtf8(dir.readFile(".stignore")).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.count("/backups"), 1);
    QCOMPARE(lines.count("/management.mdb-journal"), 1);
    // The user's first line stays first, so the program's lines are appended after the user's.
    QCOMPARE(lines.first(), QString("*.tmp"));
}

void TestMerge::foldIn()
{
    Side here(ProgramDir().readFile("management.mdb"));
    bob(here);
    Side other(here.bytes());
    other.add("bob", "from there", "x", 100);
    here.add("bob", "from here", "y", 100);
    // The sync program's copy beside the store, and one it cannot be made to open.
    const QString conflict = here.dir.file("management.sync-conflict-20261213-040000-ABCDEFG.mdb");
    // A readable conflict copy beside the store, plus a file of the same kind that is not a store.
    QFile::copy(other.dir.file("management.mdb"), conflict);
    here.dir.writeFile("management (conflicted copy 2026-12-13 040000).mdb", "not a store");

    store::Connection c;
    c.open(here.dir.storePath(), store::kDatabasePassword);
    // Folding in merges the readable copy, moves it into backups and reports the other as
    // unusable; entriesAdded is 1, which is "from there".
    const accounts::shared::Folded f = accounts::shared::foldIn(c, here.dir.storePath());
    QCOMPARE(f.outcome, accounts::Outcome::Done);
    QVERIFY(f.merged);
    QCOMPARE(f.changes.entriesAdded, std::size_t(1));
    QCOMPARE(f.moved.size(), std::size_t(1));
    QCOMPARE(f.unusable.size(), std::size_t(1));
    QVERIFY(!QFileInfo::exists(conflict));
    QVERIFY(QFileInfo::exists(here.dir.file("backups/management.sync-conflict-20261213-040000-ABCDEFG.mdb")));
    // After folding in, this computer's own copy exists beside the store.
    QVERIFY(QFileInfo::exists(q(store::sync::ownCopyPath(here.dir.storePath()))));
    QCOMPARE(here.rows(), QStringList{"bob pw: e1|p1|n, e2|p2|n, from here|y|n, from there|x|n"});

    // The file replaced by the other computer's version, which lacks this computer's entry: the
    // next opening merges this computer's own copy back in.
    QFile::remove(here.dir.file("management.mdb"));
    // The file is replaced by the other side's copy, which lacks "from here"; the next fold-in
    // must merge the own copy back in.
    QFile::copy(other.dir.file("management.mdb"), here.dir.file("management.mdb"));
    c.open(here.dir.storePath(), store::kDatabasePassword);
    const accounts::shared::Folded again = accounts::shared::foldIn(c, here.dir.storePath());
    QVERIFY(again.merged);
    QCOMPARE(here.rows(), QStringList{"bob pw: e1|p1|n, e2|p2|n, from here|y|n, from there|x|n"});
    // And once all is in, opening writes nothing.
    const QByteArray before = here.bytes();
    // With all merged, opening again gives merged false and leaves the bytes unchanged.
    c.open(here.dir.storePath(), store::kDatabasePassword);
    QVERIFY(!accounts::shared::foldIn(c, here.dir.storePath()).merged);
    QCOMPARE(here.bytes(), before);
}

void TestMerge::replacedDuringWrite()
{
    Side here(ProgramDir().readFile("management.mdb"));
    bob(here);
    Side other(here.bytes());
    other.add("bob", "from there", "x", 100);
    const std::string path = here.dir.storePath();
    // Writes a new file and renames it over the store, so the path names a new file while c keeps
    // the old one open.
    const auto replace = [&] {
        // As Syncthing does: a new file written beside, renamed over the store.
        const QString incoming = here.dir.file(".syncthing.management.mdb.tmp");
        QFile::copy(other.dir.file("management.mdb"), incoming);
        QCOMPARE(::rename(QFile::encodeName(incoming).constData(), path.c_str()), 0);
    };
    store::Connection c;
    c.open(path, store::kDatabasePassword);
    // The file c opened is recorded, so beforeWrite and afterWrite can tell when the path now
    // names another file.
    accounts::shared::FileId opened = accounts::shared::fileAt(path);
    {
        // A fold-in on a connection of its own, as at opening, before this computer writes.
        store::Connection first;
        first.open(path, store::kDatabasePassword);
        QCOMPARE(accounts::shared::foldIn(first, path).outcome, accounts::Outcome::Done);
    }
    // Written straight into the file at time 50, after the fold-in; it must survive the
    // replacement.
    here.add("bob", "written here", "w", 50);

    // Replaced while the program waited (a prompt): the write goes to the new file, after this
    // computer's own copy is merged into it.
    replace();
    bool merged = false;
    // The path now names another file, so beforeWrite merges this computer's own copy into it and
    // sets merged before the write goes ahead.
    QCOMPARE(accounts::shared::beforeWrite(c, path, opened, &merged), accounts::Outcome::Done);
    QVERIFY(merged);
    QCOMPARE(accounts::addEntry(c, "bob", "after", "a", "n").outcome, accounts::Outcome::Done);
    QCOMPARE(accounts::shared::afterWrite(c, path, opened), accounts::Outcome::Done);
    // "from there" comes from the new file, and "written here" from this computer's own copy
    // merged back in.
    QCOMPARE(here.rows(), QStringList{"bob pw: after|a|n, e1|p1|n, e2|p2|n, from there|x|n, written here|w|n"});

    // Replaced in the middle of a write: the transaction ends in the file that was renamed away,
    // and what it wrote is merged into the new one.
    other.add("bob", "there again", "y", 200);
    // A transaction is opened on c, and the store is replaced between its two inserts.
    QVERIFY(c.begin());
    QVERIFY(c.execute(store::sql::entryInsert("bob", "90", "during", "d", "n")).ok);
    replace();
    QVERIFY(c.execute(store::sql::entryInsert("bob", "91", "during 2", "d", "n")).ok);
    QVERIFY(c.commit());
    // afterWrite merges what the transaction wrote into the new file and updates opened, which
    // then matches the file now at the path.
    QCOMPARE(accounts::shared::afterWrite(c, path, opened), accounts::Outcome::Done);
    QCOMPARE(opened, accounts::shared::fileAt(path));
    const QString rows = here.rows().join("");
    // Every account from every step must be in the final file.
    for (const char* account : {"after|", "during|", "during 2|", "from there|", "there again|", "written here|"})
        QVERIFY2(rows.contains(account), qPrintable(rows));
}

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestMerge)
#include "tst_merge.moc"
