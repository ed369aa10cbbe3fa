// SPDX-License-Identifier: GPL-3.0-or-later
// Entry identities: kept through every action that writes entries, derived alike in two copies of
// an older store, derived without writing where the store cannot be written.
#include "accounts/entry_ids.h"
#include "accounts/protection.h"
#include "tests/support/program_dir.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <set>
#include <sys/stat.h>
#include <unistd.h>

using accounts::Outcome;
using testsupport::ProgramDir;
namespace ids = accounts::entry_ids;

Q_DECLARE_METATYPE(accounts::Outcome)

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string s(const QString& q)
{
    return q.toStdString();
}

// bob (password "pw") with entries 1 to 3 put in by plain inserts: a store from before identities.
struct Book {
    ProgramDir dir;
    store::Connection c;
    Book()
    {
        dir.addUser("bob", "pw");
        for (int i = 1; i <= 3; ++i)
            dir.addEntry("bob", QString("a%1").arg(i), QString("p%1").arg(i), QString("n%1").arg(i));
        c.open(dir.storePath(), store::kDatabasePassword);
    }
    accounts::Entry entry(const QString& number)
    {
        for (const accounts::Entry& e : accounts::listEntries(c, "bob").entries)
            if (q(e.number) == number)
                return e;
        return {};
    }
};

QStringList uids(const std::vector<ids::Identity>& list)
{
    QStringList out;
    for (const ids::Identity& id : list)
        out << q(id.uid);
    return out;
}

}  // namespace

class TestEntryIds : public QObject {
    Q_OBJECT

private slots:
    // A key this process opened stays in its keyring until signed out: each case is a process of
    // its own, so that the next case's plain bob is not taken for a book that lost its protection.
    void cleanup() { accounts::signOut(); }
    void initTestCase() { accounts::setSealingCost(accounts::kLeastCost); }
    void keptThroughActions_data();
    void keptThroughActions();
    void derivedAlikeInTwoCopies_data();
    void derivedAlikeInTwoCopies();
    void readOnlyStoreDerivesWithoutWriting();
    void reservedNames_data();
    void reservedNames();
    void uidsCountOn_data();
    void uidsCountOn();
};

// Steps run in order on an older book; then the user's identity rows, in the order written:
// "N=v" live under number N with the uid derived before the first step, "N~v" a uid derived later
// (a row an older build added), "N+v" a new uid, "-" for a tombstone in place of the number; v the
// version.
void TestEntryIds::keptThroughActions_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("rows");
    QTest::newRow("add") << QStringList{"add"} << "1=1 2=1 3=1 4+1";
    QTest::newRow("change") << QStringList{"change 2"} << "1=1 2=2 3=1";
    QTest::newRow("change twice") << QStringList{"change 2", "change 2"} << "1=1 2=3 3=1";
    QTest::newRow("delete") << QStringList{"delete 2"} << "1=1 -=2 3=1";
    QTest::newRow("number given again, identity not") << QStringList{"delete 3", "add"} << "1=1 2=1 -=2 3+1";
    QTest::newRow("added entry changed, deleted") << QStringList{"add", "change 4", "delete 4"} << "1=1 2=1 3=1 -+3";
    QTest::newRow("delete all") << QStringList{"delete all"} << "-=2 -=2 -=2";
    QTest::newRow("delete all, add") << QStringList{"delete all", "add"} << "-=2 -=2 -=2 1+1";
    QTest::newRow("delete user") << QStringList{"add", "delete user"} << "-=2 -=2 -=2 -+2";
    // A book never written since identities came leaves nothing under the name.
    QTest::newRow("delete user of an older book") << QStringList{"delete user"} << "";
    QTest::newRow("import") << QStringList{"import"} << "1=1 2=1 3=1 4+1 5+1";
    // Protecting gives new uids (a uid derived from plain cells would let a guess of them be checked);
    // unprotecting keeps them. An older book is left as it is, and derives from its sealed cells.
    QTest::newRow("protect, unprotect") << QStringList{"add", "protect", "unprotect"} << "1+1 2+1 3+1 4+1";
    QTest::newRow("protect, unprotect an older book") << QStringList{"protect", "unprotect"} << "";
    QTest::newRow("protected book changed") << QStringList{"protect", "sign in", "change 1", "add", "delete 2"}
                                            << "1+2 -+2 3~1 4+1";
    // Rows a build without identities wrote meanwhile: the added one adopted, the deleted one a tombstone.
    QTest::newRow("older build added and deleted") << QStringList{"add", "plain add", "plain delete 2", "change 5"}
                                                   << "1=1 -=2 3=1 4+1 5+2";
    QTest::newRow("older build added, then deleted here") << QStringList{"add", "plain add", "delete 5"}
                                                          << "1=1 2=1 3=1 4+1 -+2";
    QTest::newRow("older build deleted the highest") << QStringList{"add", "plain delete 4", "add"}
                                                     << "1=1 2=1 3=1 -+2 4+1";
}

void TestEntryIds::keptThroughActions()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, rows);
    Book b;
    const ids::Resolved before = ids::resolve(b.c, "bob");
    QCOMPARE(before.outcome, Outcome::Done);
    const QStringList derived = uids(before.entries);
    QCOMPARE(derived.size(), 3);
    for (const QString& step : steps) {
        const QString arg = step.section(' ', -1);
        Outcome o = Outcome::Done;
        if (step == "add")
            o = accounts::addEntry(b.c, "bob", "x", "y", "z").outcome;
        else if (step.startsWith("change"))
            o = accounts::changeEntry(b.c, "bob", b.entry(arg), "x", "y", s(step));
        else if (step == "delete all")
            o = accounts::deleteAllEntries(b.c, "bob");
        else if (step == "delete user")
            o = accounts::deleteUser(b.c, "bob");
        else if (step.startsWith("delete"))
            o = accounts::deleteEntry(b.c, "bob", b.entry(arg));
        else if (step == "import")
            o = accounts::importEntries(b.c, "bob", {{"a1", "p1", "n1"}, {"i", "j", "k"}, {"l", "m", "n"}}).outcome;
        else if (step == "protect")
            o = accounts::protectUser(b.c, "bob", "pw");
        else if (step == "sign in")
            o = accounts::checkSignIn(b.c, "bob", "pw");
        else if (step == "unprotect")
            o = accounts::unprotectUser(b.c, "bob", "pw");
        else if (step == "plain add")
            b.dir.addEntry("bob", "old", "build", "");
        else if (step.startsWith("plain delete"))
            QVERIFY(b.dir.exec("delete from bob where ID=" + arg));
        else
            QFAIL(qPrintable("unknown step " + step));
        QVERIFY2(o == Outcome::Done, qPrintable(step));
    }
    const ids::Found all = ids::listAll(b.c, "bob");
    QCOMPARE(all.outcome, Outcome::Done);
    QStringList seen;
    std::set<std::string> distinct;
    for (const ids::Identity& id : all.ids) {
        const bool old = derived.contains(q(id.uid));
        // Only an identity derived and never changed since carries no time.
        const QString kind = old ? "=" : id.changed == 0 ? "~" : "+";
        seen << (id.deleted ? QString("-") : q(id.number)) + kind + QString::number(id.version);
        QCOMPARE(id.uid.size(), std::size_t(32));
        QVERIFY(distinct.insert(id.uid).second);
        QCOMPARE(id.changed == 0, id.version == 1 && kind != "+");
    }
    QCOMPARE(seen.join(' '), rows);
    // The table and the book agree: nothing left to adopt.
    if (!all.ids.empty() && !steps.contains("delete user")) {
        const ids::Resolved after = ids::resolve(b.c, "bob");
        QVERIFY(after.complete);
        QCOMPARE(after.entries.size(), accounts::listEntries(b.c, "bob").entries.size());
    }
}

// Two copies of one older store, each resolved on its own (in memory, and once one copy has
// written its identities), give every entry the same uid; rows that share a number or are doubled
// outright get distinct ones, whatever order a copy keeps its rows in.
void TestEntryIds::derivedAlikeInTwoCopies_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QStringList>("extra");  // statements on the older store before it is copied
    QTest::addColumn<int>("entries");
    QTest::newRow("plain inserts") << "make-store" << QStringList{} << 3;
    QTest::newRow("duplicates") << "make-store"
                                << QStringList{"insert into bob select * from bob where ID=2",
                                               "insert into bob select * from bob where ID=2",
                                               "insert into bob values(3,'other','texts','under 3')"}
                                << 7;  // four rows alike under 2, two under 3
    QTest::newRow("an earlier release's file") << "fixture" << QStringList{} << -1;
}

void TestEntryIds::derivedAlikeInTwoCopies()
{
    QFETCH(QString, origin);
    QFETCH(QStringList, extra);
    QFETCH(int, entries);
    Book b;
    std::string user = "bob";
    if (origin == "fixture") {
        b.c.close();
        QFile::remove(q(b.dir.storePath()));
        QVERIFY(QFile::copy(qEnvironmentVariable("VORBEL_SOURCE_DIR") + "/tests/store/fixtures/sqlcipher3.mdb",
                            q(b.dir.storePath())));
        QVERIFY(QFile(q(b.dir.storePath())).setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        user = "张三";
    }
    for (const QString& statement : extra)
        QVERIFY(b.dir.exec(statement));
    b.c.close();
    ProgramDir other;
    QVERIFY(QFile::remove(q(other.storePath())));
    QVERIFY(QFile::copy(q(b.dir.storePath()), q(other.storePath())));
    // The second copy keeps its rows in the opposite order.
    QVERIFY(other.exec(q("create table shuffled as select * from [" + user + "] order by rowid desc")));
    QVERIFY(other.exec(q("delete from [" + user + "]")));
    QVERIFY(other.exec(q("insert into [" + user + "] select * from shuffled")));
    QVERIFY(other.exec("drop table shuffled"));

    store::Connection one, two;
    QVERIFY(one.open(b.dir.storePath(), store::kDatabasePassword));
    QVERIFY(two.open(other.storePath(), store::kDatabasePassword));
    const auto byNumberAndCells = [&](store::Connection& c) {
        const ids::Resolved r = ids::resolve(c, user);
        const accounts::EntryList listed = accounts::listEntries(c, user);
        QStringList out;
        for (std::size_t i = 0; i < r.entries.size(); ++i) {
            const accounts::Entry& e = listed.entries.at(i);
            out << q(e.number + "|" + e.account + "|" + e.password + "|" + e.note + " " + r.entries[i].uid);
        }
        out.sort();
        return out;
    };
    const QStringList first = byNumberAndCells(one);
    if (entries >= 0)
        QCOMPARE(first.size(), entries);
    QVERIFY(!first.isEmpty());
    QCOMPARE(byNumberAndCells(two), first);
    QStringList distinct;
    for (const QString& row : first)
        distinct << row.section(' ', -1);
    distinct.removeDuplicates();
    QCOMPARE(distinct.size(), first.size());

    // One copy writes its identities (as its first add does); the other still derives the same.
    QCOMPARE(accounts::addEntry(one, user, "new", "pw", "").outcome, Outcome::Done);
    QStringList written = byNumberAndCells(one);
    QCOMPARE(written.size(), first.size() + 1);
    for (const QString& row : first)
        QVERIFY2(written.contains(row), qPrintable(row));
    QCOMPARE(byNumberAndCells(two), first);
}

void TestEntryIds::readOnlyStoreDerivesWithoutWriting()
{
    Book b;
    const QStringList derived = uids(ids::resolve(b.c, "bob").entries);
    b.c.close();
    const QByteArray file = QFile::encodeName(q(b.dir.storePath()));
    const QByteArray folder = QFile::encodeName(b.dir.path());
    const bool root = geteuid() == 0;
    const uid_t user = root ? 65534 : geteuid();
    if (root) {
        // Root writes whatever the modes say: the files go to an ordinary user.
        QCOMPARE(chown(folder.constData(), user, user), 0);
        QCOMPARE(chown(file.constData(), user, user), 0);
    }
    QCOMPARE(chmod(file.constData(), 0400), 0);
    if (root)
        QCOMPARE(seteuid(user), 0);
    const auto restore = qScopeGuard([&] {
        if (root)
            seteuid(0);
    });
    const QByteArray bytes = b.dir.readFile("management.mdb");
    QVERIFY(b.c.open(b.dir.storePath(), store::kDatabasePassword));
    QVERIFY(b.c.isReadOnly());
    const ids::Resolved r = ids::resolve(b.c, "bob");
    QCOMPARE(r.outcome, Outcome::Done);
    QVERIFY(!r.complete);
    QCOMPARE(uids(r.entries), derived);
    for (const ids::Identity& id : r.entries)
        QVERIFY(id.version == 1 && id.changed == 0 && !id.deleted);
    QCOMPARE(accounts::addEntry(b.c, "bob", "u", "p", "n").outcome, Outcome::ReadOnly);
    b.c.close();
    QCOMPARE(b.dir.readFile("management.mdb"), bytes);
    QVERIFY(!b.dir.tableExists(store::sql::kEntryIdsTable));
}

void TestEntryIds::reservedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("the table") << store::sql::kEntryIdsTable;
    QTest::newRow("other letter case") << "Management_Entries";
    QTest::newRow("index by number") << store::sql::kEntryIdsByNumber;
    QTest::newRow("index by uid") << store::sql::kEntryIdsByUid;
}

void TestEntryIds::reservedNames()
{
    QFETCH(QString, name);
    Book b;
    QCOMPARE(store::checkNewUserName(s(name)), store::NameCheck::Reserved);
    const accounts::Creation made = accounts::createUser(b.c, s(name), "pw", "pw");
    QCOMPARE(made.outcome, Outcome::NameRefused);
    QCOMPARE(made.reason, store::NameCheck::Reserved);
}

// An import's identities count on from one random start: carried as a 128-bit number, in
// lowercase hex like every uid.
void TestEntryIds::uidsCountOn_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("last digit") << "0123456789abcdef0123456789abcde0" << "0123456789abcdef0123456789abcde1";
    QTest::newRow("nine to a") << "00000000000000000000000000000009" << "0000000000000000000000000000000a";
    QTest::newRow("carried") << "0000000000000000000000000000a0ff" << "0000000000000000000000000000a100";
    QTest::newRow("carried across every digit") << "7fffffffffffffffffffffffffffffff" << "80000000000000000000000000000000";
    QTest::newRow("round to zero") << "ffffffffffffffffffffffffffffffff" << "00000000000000000000000000000000";
}

void TestEntryIds::uidsCountOn()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    ids::Identity previous = ids::fresh();
    previous.uid = s(before);
    previous.version = 4;
    const ids::Identity next = ids::freshAfter(previous);
    QCOMPARE(q(next.uid), after);
    QCOMPARE(next.version, std::int64_t(1));
    QVERIFY(next.changed > 0);
}

QTEST_GUILESS_MAIN(TestEntryIds)
#include "tst_entry_ids.moc"
