// SPDX-License-Identifier: GPL-3.0-or-later
// The account core's outcomes, once each, on real stores.
#include "accounts/accounts.h"
#include "tests/support/program_dir.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using accounts::Outcome;
using testsupport::ProgramDir;

// Lets both enums be columns of the data tables below and be read back with QFETCH.
Q_DECLARE_METATYPE(accounts::Outcome)
Q_DECLARE_METATYPE(store::NameCheck)

namespace {

// Both helpers convert as UTF-8, so non-Latin names pass between Qt and the store unchanged.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string s(const QString& q)
{
    return q.toStdString();
}

// bob (password "pw") with entries 1 to 3; Bob, an older store's user without a table.
struct Book {
    ProgramDir dir;
    // Opened last, after every row has been written through dir.
    store::Connection c;
    Book()
    {
        dir.addUser("bob", "pw");
        for (int i = 1; i <= 3; ++i)
            dir.addEntry("bob", QString("a%1").arg(i), QString("p%1").arg(i), QString("n%1").arg(i));
        // Written straight into the user directory, so Bob has a row but, unlike bob, no table
        // made for him.
        dir.exec(q(store::sql::userInsert("Bob", "pw", "pw")));
        c.open(dir.storePath(), store::kDatabasePassword);
    }
    // Entries as the account core lists them, for tests that need an Entry to hand back.
    std::vector<accounts::Entry> entries() { return accounts::listEntries(c, "bob").entries; }
};

// Fields go in the order number, account, password, note, as Entry takes them.
accounts::Entry entry(const char* number, const char* account, const char* password, const char* note)
{
    return {number, account, password, note};
}

}  // namespace

// Each slot with a _data twin runs once per row of that table, and every slot builds its own
// store.
class TestAccounts : public QObject {
    Q_OBJECT

private slots:
    void signIn_data();
    void signIn();
    void passwordCheck_data();
    void passwordCheck();
    void creation_data();
    void creation();
    void deletingUsers();
    void settingPasswords_data();
    void settingPasswords();
    void userOrder();
    void listing();
    void adding_data();
    void adding();
    void changingAndDeleting_data();
    void changingAndDeleting();
    void numbersThatAreNoNumbers();
    void storeOutcomes_data();
    void storeOutcomes();
    void readOnlyStore();
    void importing_data();
    void importing();
};

void TestAccounts::signIn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<Outcome>("expected");
    QTest::newRow("right") << "bob" << "pw" << Outcome::Done;
    // Passwords are compared case for case.
    QTest::newRow("wrong password") << "bob" << "PW" << Outcome::WrongPassword;
    QTest::newRow("no password") << "bob" << "" << Outcome::WrongPassword;
    QTest::newRow("unknown") << "carol" << "pw" << Outcome::NoSuchUser;
    // Sign-in matches names exactly: "BOB" is unknown even though both bob and Bob are listed.
    QTest::newRow("other letter case") << "BOB" << "pw" << Outcome::NoSuchUser;
    // The quoted text is only ever a name, so it matches no user.
    QTest::newRow("quote in the name") << "bob' or '1'='1" << "pw" << Outcome::NoSuchUser;
    // An empty name is refused before any password is looked at.
    QTest::newRow("empty name") << "" << "" << Outcome::EmptyName;
    // A user whose stored passwords are empty cannot sign in, even with an empty password.
    QTest::newRow("user without a password") << "nopw" << "" << Outcome::EmptyPassword;
}

void TestAccounts::signIn()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(Outcome, expected);
    Book b;
    // Added in each row because every row starts from a new Book.
    QVERIFY(b.dir.exec(q(store::sql::userInsert("nopw", "", ""))));
    QCOMPARE(accounts::checkSignIn(b.c, s(name), s(password)), expected);
}

void TestAccounts::passwordCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<Outcome>("expected");
    QTest::newRow("right") << "bob" << "pw" << Outcome::Done;
    // A prefix of the right password is still wrong.
    QTest::newRow("wrong") << "bob" << "p" << Outcome::WrongPassword;
    QTest::newRow("gone") << "carol" << "pw" << Outcome::NoSuchUser;
}

void TestAccounts::passwordCheck()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(Outcome, expected);
    Book b;
    QCOMPARE(accounts::checkPassword(b.c, s(name), s(password)), expected);
}

void TestAccounts::creation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<Outcome>("expected");
    QTest::addColumn<store::NameCheck>("reason");
    const auto ok = store::NameCheck::Ok;
    // First match wins, in this order.
    QTest::newRow("done") << "carol" << "p" << "p" << Outcome::Done << ok;
    // An empty name wins even over passwords that differ.
    QTest::newRow("empty name before all") << "" << "a" << "b" << Outcome::EmptyName << ok;
    // bob is taken, yet the differing passwords are reported first.
    QTest::newRow("passwords differ before taken") << "bob" << "a" << "b" << Outcome::PasswordsDiffer << ok;
    QTest::newRow("listed") << "bob" << "" << "" << Outcome::NameTaken << ok;
    // No user BOB is listed, but the table bob already holds that name in another case.
    QTest::newRow("table of another letter case") << "BOB" << "p" << "p" << Outcome::NameTaken << ok;
    // Dan is listed without a table (he is added in creation()), and his name in another case is
    // taken too.
    QTest::newRow("listed user of another case, no table") << "dAN" << "p" << "p" << Outcome::NameTaken << ok;
    // The user directory's own table blocks the name just as any user's table would.
    QTest::newRow("user directory") << "Management" << "p" << "p" << Outcome::NameTaken << ok;
    // The name rule comes before the password checks, so these empty passwords still give
    // NameRefused.
    QTest::newRow("not an identifier") << "1abc" << "" << "" << Outcome::NameRefused << store::NameCheck::NotIdentifier;
    QTest::newRow("keyword") << "select" << "p" << "p" << Outcome::NameRefused << store::NameCheck::Keyword;
    QTest::newRow("reserved") << "sqlite_x" << "p" << "p" << Outcome::NameRefused << store::NameCheck::Reserved;
    // carol is free and a valid name, so the empty passwords are what stops it.
    QTest::newRow("empty passwords last") << "carol" << "" << "" << Outcome::EmptyPassword << ok;
    // The trigger made in creation() aborts this insert, so the store's refusal is what gets
    // reported.
    QTest::newRow("refused by the store") << "full" << "p" << "p" << Outcome::Refused << ok;
}

void TestAccounts::creation()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, repeated);
    QFETCH(Outcome, expected);
    QFETCH(store::NameCheck, reason);
    Book b;
    QVERIFY(b.dir.exec("CREATE TRIGGER no_full BEFORE INSERT ON management WHEN new.username='full' "
                       "BEGIN SELECT RAISE(ABORT, 'full'); END"));
    QVERIFY(b.dir.exec(q(store::sql::userInsert("Dan", "d", "d"))));
    const QStringList before = b.dir.users();
    const accounts::Creation made = accounts::createUser(b.c, s(name), s(password), s(repeated));
    QCOMPARE(made.outcome, expected);
    QCOMPARE(made.reason, reason);
    // No outcome may leave a transaction open on the connection.
    QVERIFY(!b.c.inTransaction());
    // All or nothing: the row and the table come together.
    const bool done = expected == Outcome::Done;
    // On Done the new name follows the existing ones; on any other outcome the list is unchanged.
    QCOMPARE(b.dir.users(), done ? before + QStringList{name} : before);
    // The table check is skipped for names already listed, such as bob, whose table exists before
    // the call.
    if (!before.contains(name))
        QCOMPARE(b.dir.tableExists(name), done);
}

void TestAccounts::deletingUsers()
{
    Book b;
    QVERIFY(b.dir.exec("insert into management(username,password1,password2) values('zed','z','z')"));
    // A view named zed makes the later drop of zed's table fail.
    QVERIFY(b.dir.exec("create view zed as select 1 as ID"));
    // Bob owns no table: bob's stays.
    QCOMPARE(accounts::deleteUser(b.c, "Bob"), Outcome::Done);
    QVERIFY(b.dir.tableExists("bob"));
    // Bob's row is gone now, so a second delete finds no one.
    QCOMPARE(accounts::deleteUser(b.c, "Bob"), Outcome::NoSuchUser);
    // The drop is refused (a view): the row stays as well.
    QCOMPARE(accounts::deleteUser(b.c, "zed"), Outcome::Refused);
    QVERIFY(b.dir.users().contains("zed"));
    QCOMPARE(accounts::deleteUser(b.c, "bob"), Outcome::Done);
    // Deleting bob removes his row and his table together, leaving only zed's row.
    QVERIFY(!b.dir.tableExists("bob"));
    QCOMPARE(b.dir.users(), QStringList{"zed"});
    QVERIFY(!b.c.inTransaction());
}

void TestAccounts::settingPasswords_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<Outcome>("expected");
    QTest::newRow("done") << "bob" << "new" << "new" << Outcome::Done;
    QTest::newRow("differ") << "bob" << "new" << "neu" << Outcome::PasswordsDiffer;
    // The two texts are compared before emptiness is checked.
    QTest::newRow("differ before empty") << "bob" << "" << "x" << Outcome::PasswordsDiffer;
    QTest::newRow("empty") << "bob" << "" << "" << Outcome::EmptyPassword;
    QTest::newRow("no such user") << "carol" << "new" << "new" << Outcome::NoSuchUser;
}

void TestAccounts::settingPasswords()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, repeated);
    QFETCH(Outcome, expected);
    Book b;
    QCOMPARE(accounts::setPassword(b.c, s(name), s(password), s(repeated)), expected);
    // Only a Done changes bob's stored password; every other row leaves "pw".
    QCOMPARE(b.dir.storedPassword("bob"), expected == Outcome::Done ? password : QString("pw"));
    // The store-free check gives the same answer, except that it cannot know about missing users
    // and says Done for them.
    QCOMPARE(accounts::checkNewPassword(s(password), s(repeated)),
             expected == Outcome::NoSuchUser ? Outcome::Done : expected);
}

void TestAccounts::userOrder()
{
    ProgramDir dir;
    // Added in mixed order, so the listing's order cannot come from the order of insertion.
    for (const char* name : {"张三", "bob", "李四", "Alice", "阿", "alice", "Carl"})
        dir.addUser(QString::fromUtf8(name), "p");
    store::Connection c;
    QVERIFY(c.open(dir.storePath(), store::kDatabasePassword));
    const accounts::UserList users = accounts::listUsers(c);
    QCOMPARE(users.outcome, Outcome::Done);
    // Latin letters first, case ignored (ties by code point), then Han by pinyin.
    const std::vector<std::string> expected{"Alice", "alice", "bob", "Carl", "阿", "李四", "张三"};
    QCOMPARE(users.names, expected);
}

void TestAccounts::listing()
{
    Book b;
    // Eve's table holds a number where text belongs.
    QVERIFY(b.dir.exec("create table eve (ID INT, 用户名 INT, 口令 TEXT, 备注 TEXT)"));
    QVERIFY(b.dir.exec("insert into eve values(4, 42, 'p', NULL)"));
    // Records what the streaming listing hands over: how often reserve is called, with which
    // sizes, and every row.
    struct Reader : accounts::EntryReader {
        int reserves = 0;
        std::size_t rows = 0, bytes = 0;
        QStringList seen;
        void reserve(std::size_t r, std::size_t t) override
        {
            ++reserves;
            rows = r;
            bytes = t;
        }
        void row(const accounts::EntryView& e) override
        {
            seen << q(std::string(e.number)) + "|" + q(std::string(e.account)) + "|" + q(std::string(e.password)) + "|"
                        + q(std::string(e.note));
        }
    } reader;
    // The streaming form reports its outcome directly rather than inside an EntryList.
    QCOMPARE(accounts::listEntries(b.c, "bob", reader), Outcome::Done);
    QCOMPARE(reader.reserves, 1);
    QCOMPARE(reader.rows, std::size_t(3));
    // 18 equals the two-byte account, password and note of each of the 3 rows; the entry numbers
    // are not counted in it.
    QCOMPARE(reader.bytes, std::size_t(3 * 6));
    QCOMPARE(reader.seen, (QStringList{"1|a1|p1|n1", "2|a2|p2|n2", "3|a3|p3|n3"}));
    int fatal = 0;
    // The handler counts instead of aborting, so the listing goes on. It is cleared right after,
    // so later failures abort again.
    store::setFatalDataTypeHandler([&] { ++fatal; });
    const accounts::EntryList eve = accounts::listEntries(b.c, "eve");
    store::setFatalDataTypeHandler(nullptr);
    // Exactly one cell, eve's 42, is of the wrong kind.
    QCOMPARE(fatal, 1);
    QCOMPARE(eve.outcome, Outcome::Done);
    QCOMPARE(eve.entries.size(), std::size_t(1));
    // The INT ID still reads as "4", while the refused account comes back empty.
    QCOMPARE(q(eve.entries[0].number + "|" + eve.entries[0].account + "|" + eve.entries[0].password), QString("4||p"));
    // Bob's statements would reach bob's table: he has none of his own.
    Reader none;
    QCOMPARE(accounts::listEntries(b.c, "Bob", none), Outcome::NoSuchUser);
    // The failure comes before reserve, so a streaming reader sees nothing at all.
    QCOMPARE(none.reserves, 0);
    // The user directory's table is not anyone's book.
    QCOMPARE(accounts::listEntries(b.c, "management").outcome, Outcome::NoSuchUser);
}

void TestAccounts::adding_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("largest");
    QTest::addColumn<Outcome>("expected");
    QTest::addColumn<QString>("number");
    // The new number is the largest ID plus one, here 7 + 1 = 8.
    QTest::newRow("largest + 1") << "bob" << "u" << "p" << 7 << Outcome::Done << "8";
    // A refused entry still reports the number it would have had.
    QTest::newRow("empty account") << "bob" << "" << "p" << 3 << Outcome::EmptyName << "4";
    QTest::newRow("empty password") << "bob" << "u" << "" << 3 << Outcome::EmptyPassword << "4";
    // 2147483647 + 1 no longer fits a 32-bit int, so nothing is added.
    QTest::newRow("numbers used up") << "bob" << "u" << "p" << 2147483647 << Outcome::NumbersUsedUp << "2147483648";
    // Bob has no table, and the number is reported as "1".
    QTest::newRow("no table of his own") << "Bob" << "u" << "p" << 3 << Outcome::NoSuchUser << "1";
}

void TestAccounts::adding()
{
    QFETCH(QString, user);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(int, largest);
    QFETCH(Outcome, expected);
    QFETCH(QString, number);
    Book b;
    // Moving entry 3 to the given number makes that number the largest.
    if (largest != 3)
        QVERIFY(b.dir.exec(QString("update bob set ID=%1 where ID=3").arg(largest)));
    const accounts::Added added = accounts::addEntry(b.c, s(user), s(account), s(password), "n");
    QCOMPARE(added.outcome, expected);
    QCOMPARE(q(added.number), number);
    QVERIFY(!b.c.inTransaction());
    // There is one row more only when the outcome is Done.
    QCOMPARE(int(b.dir.entries("bob").size()), expected == Outcome::Done ? 4 : 3);
}

void TestAccounts::changingAndDeleting_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<Outcome>("expected");
    QTest::addColumn<QStringList>("after");
    // The book as Book makes it, for rows where the action must change nothing.
    const QStringList untouched{"a1|p1|n1", "a2|p2|n2", "a3|p3|n3"};
    for (const char* action : {"change", "delete"}) {
        const bool change = QByteArray(action) == "change";
        // Plain runs: change rewrites entry 2 as x|y|z, and delete removes it.
        QTest::addRow("%s", action) << action << "" << Outcome::Done
                                    << (change ? QStringList{"a1|p1|n1", "x|y|z", "a3|p3|n3"}
                                               : QStringList{"a1|p1|n1", "a3|p3|n3"});
        // The note changed after entry 2 was shown, so nothing is written and the other side's
        // text stays.
        QTest::addRow("%s, entry changed meanwhile", action)
            << action << "update bob set 备注='other' where ID=2" << Outcome::ChangedMeanwhile
            << QStringList{"a1|p1|n1", "a2|p2|other", "a3|p3|n3"};
        QTest::addRow("%s, entry gone", action) << action << "delete from bob where ID=2" << Outcome::NoSuchEntry
                                                << QStringList{"a1|p1|n1", "a3|p3|n3"};
        // The table is gone, so there are no rows to compare afterwards.
        QTest::addRow("%s, table gone", action) << action << "drop table bob" << Outcome::NoSuchUser << QStringList{};
    }
    // Clearing leaves no rows.
    QTest::newRow("delete all") << "delete all" << "" << Outcome::Done << QStringList{};
    QTest::newRow("delete all, table gone") << "delete all" << "drop table bob" << Outcome::NoSuchUser << QStringList{};
    // A trigger refusing any delete stops the whole clearing, and all three rows remain.
    QTest::newRow("delete all, refused") << "delete all"
                                         << "create trigger keep before delete on bob begin select raise(abort, 'no'); end"
                                         << Outcome::Refused << untouched;
}

void TestAccounts::changingAndDeleting()
{
    QFETCH(QString, action);
    QFETCH(QString, meanwhile);
    QFETCH(Outcome, expected);
    QFETCH(QStringList, after);
    Book b;
    // Taken before the meanwhile statement, so shown holds the texts as they were first read.
    const accounts::Entry shown = b.entries().at(1);
    QCOMPARE(q(shown.number), QString("2"));
    if (!meanwhile.isEmpty())
        QVERIFY(b.dir.exec(meanwhile));
    Outcome o;
    // Any action other than change and delete is delete all.
    if (action == "change")
        o = accounts::changeEntry(b.c, "bob", shown, "x", "y", "z");
    else if (action == "delete")
        o = accounts::deleteEntry(b.c, "bob", shown);
    else
        o = accounts::deleteAllEntries(b.c, "bob");
    QCOMPARE(o, expected);
    QVERIFY(!b.c.inTransaction());
    // A dropped table has no rows to compare, so the check is skipped.
    if (b.dir.tableExists("bob"))
        QCOMPARE(b.dir.entries("bob"), after);
}

// An ID cell holding text that reads as SQL addresses that row alone: it is never part of the
// statement.
void TestAccounts::numbersThatAreNoNumbers()
{
    Book b;
    // Text stored in the ID column that would read as SQL if it were put into a statement.
    QVERIFY(b.dir.exec("insert into bob(ID,用户名,口令,备注) values('1 or 1=1','x','y','z')"));
    QVERIFY(b.dir.exec("insert into bob(ID,用户名,口令,备注) values('0) or (1=1','q','r','s')"));
    const auto listed = b.entries();
    // The two text IDs come after the three numbered rows, in the order they were inserted.
    QCOMPARE(listed.size(), std::size_t(5));
    QCOMPARE(q(listed[3].number), QString("1 or 1=1"));
    // Only the row whose ID is that text is changed; the numbered rows keep their texts.
    QCOMPARE(accounts::changeEntry(b.c, "bob", listed[4], "changed", "r", "s"), Outcome::Done);
    // Deleting the other text-ID row leaves every numbered row in place.
    QCOMPARE(accounts::deleteEntry(b.c, "bob", listed[3]), Outcome::Done);
    QCOMPARE(b.dir.entries("bob"), (QStringList{"a1|p1|n1", "a2|p2|n2", "a3|p3|n3", "changed|r|s"}));
    // A number typed by hand (vorbel-cli) is checked the same way.
    QCOMPARE(accounts::deleteEntry(b.c, "bob", entry("2;--", "a2", "p2", "n2")), Outcome::NoSuchEntry);
    // The book keeps all four rows.
    QCOMPARE(int(b.dir.entries("bob").size()), 4);
}

void TestAccounts::storeOutcomes_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("action");
    QTest::addColumn<Outcome>("expected");
    const char* actions[] = {"sign in", "users", "create", "delete user", "password", "list", "add", "change",
                             "delete", "delete all", "import"};
    for (const char* action : actions) {
        // Busy: another connection holds an exclusive lock. Closed: the tested connection is not
        // open at all.
        QTest::addRow("busy: %s", action) << "busy" << action << Outcome::Busy;
        QTest::addRow("unreadable: %s", action) << "closed" << action << Outcome::Unreadable;
    }
    // A damaged user directory, and a damaged entry table.
    for (const char* action : {"sign in", "users", "create", "delete user", "password"})
        QTest::addRow("damaged: %s", action) << "damaged management" << action << Outcome::Damaged;
    // Entry actions use bob's table, so only damage to that table is tested for them.
    for (const char* action : {"list", "add", "change", "delete", "delete all", "import"})
        QTest::addRow("damaged: %s", action) << "damaged bob" << action << Outcome::Damaged;
}

void TestAccounts::storeOutcomes()
{
    QFETCH(QString, trouble);
    QFETCH(QString, action);
    QFETCH(Outcome, expected);
    Book b;
    // Read before any trouble is set up, while the store still works.
    const accounts::Entry shown = b.entries().at(0);
    store::Connection other;
    if (trouble == "busy") {
        QVERIFY(other.open(b.dir.storePath(), store::kDatabasePassword));
        // The exclusive lock stays held until the rollback after the action.
        QVERIFY(other.execute("BEGIN EXCLUSIVE").ok);
    } else if (trouble == "closed") {
        b.c.close();
    } else {
        b.c.close();
        // mid(8) cuts off "damaged ", leaving "management" or "bob" as the table to damage.
        QVERIFY(b.dir.damageTable(trouble.mid(8)));
        QVERIFY(b.c.open(b.dir.storePath(), store::kDatabasePassword));
    }
    // Taken after the trouble is set up and compared at the end: no outcome may write a single
    // byte.
    const QByteArray before = b.dir.readFile("management.mdb");
    // Kept for the rest of the test, so it is in force during the action below.
    store::LockWait wait(std::chrono::milliseconds(50));
    const std::string user = "bob";
    // The final else branch is delete all.
    Outcome o = Outcome::Done;
    if (action == "sign in")
        o = accounts::checkSignIn(b.c, user, "pw");
    else if (action == "users")
        o = accounts::listUsers(b.c).outcome;
    else if (action == "create")
        o = accounts::createUser(b.c, "carol", "p", "p").outcome;
    else if (action == "delete user")
        o = accounts::deleteUser(b.c, user);
    else if (action == "password")
        o = accounts::setPassword(b.c, user, "n", "n");
    else if (action == "list")
        o = accounts::listEntries(b.c, user).outcome;
    else if (action == "add")
        o = accounts::addEntry(b.c, user, "u", "p", "n").outcome;
    else if (action == "change")
        o = accounts::changeEntry(b.c, user, shown, "u", "p", "n");
    else if (action == "delete")
        o = accounts::deleteEntry(b.c, user, shown);
    else if (action == "import")
        o = accounts::importEntries(b.c, user, {{"u", "p", "n"}}).outcome;
    else
        o = accounts::deleteAllEntries(b.c, user);
    QCOMPARE(o, expected);
    // Every expected outcome here is one the core counts as a store problem.
    QVERIFY(accounts::isStoreProblem(o));
    QVERIFY(!b.c.inTransaction());
    // Releases the busy rows' lock before the file is read again.
    other.rollback();
    QCOMPARE(b.dir.readFile("management.mdb"), before);
}

// A file this process may not write: every change says so and nothing changes.
void TestAccounts::readOnlyStore()
{
    Book b;
    const accounts::Entry shown = b.entries().at(0);
    b.c.close();
    const QByteArray file = QFile::encodeName(QString::fromStdString(b.dir.storePath()));
    const QByteArray folder = QFile::encodeName(b.dir.path());
    // When root runs the test, uid 65534 is used for the files and for the process; otherwise the
    // current user is kept.
    const bool root = geteuid() == 0;
    const uid_t user = root ? 65534 : geteuid();
    if (root) {
        // Root writes whatever the modes say: the files go to an ordinary user.
        QCOMPARE(chown(folder.constData(), user, user), 0);
        QCOMPARE(chown(file.constData(), user, user), 0);
    }
    // Read-only for its owner, so the store cannot be opened for writing.
    QCOMPARE(chmod(file.constData(), 0400), 0);
    if (root)
        QCOMPARE(seteuid(user), 0);
    // Restores root on every way out, including a failed QCOMPARE that returns early.
    const auto restore = qScopeGuard([&] {
        if (root)
            seteuid(0);
    });
    QVERIFY(b.c.open(b.dir.storePath(), store::kDatabasePassword));
    // The store still opens, but read-only.
    QVERIFY(b.c.isReadOnly());
    // Reading goes on: sign-in works here, and listing works further down.
    QCOMPARE(accounts::checkSignIn(b.c, "bob", "pw"), Outcome::Done);
    QCOMPARE(accounts::addEntry(b.c, "bob", "u", "p", "n").outcome, Outcome::ReadOnly);
    QCOMPARE(accounts::changeEntry(b.c, "bob", shown, "u", "p", "n"), Outcome::ReadOnly);
    QCOMPARE(accounts::deleteEntry(b.c, "bob", shown), Outcome::ReadOnly);
    QCOMPARE(accounts::deleteAllEntries(b.c, "bob"), Outcome::ReadOnly);
    QCOMPARE(accounts::createUser(b.c, "carol", "p", "p").outcome, Outcome::ReadOnly);
    QCOMPARE(accounts::deleteUser(b.c, "bob"), Outcome::ReadOnly);
    QCOMPARE(accounts::setPassword(b.c, "bob", "n", "n"), Outcome::ReadOnly);
    // The refused changes left all three entries in place.
    QCOMPARE(accounts::listEntries(b.c, "bob").entries.size(), std::size_t(3));
    QCOMPARE(accounts::importEntries(b.c, "bob", {{"u", "p", "n"}}).outcome, Outcome::ReadOnly);
}

// Many entries in one transaction: numbered on from the largest in file order, the book's own
// and repeated triples left out, and nothing at all added when anything fails.
void TestAccounts::importing_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("entries"); // "account|password|note"
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<int>("largest");
    QTest::addColumn<Outcome>("expected");
    QTest::addColumn<QString>("counts");  // "added/already there first-last"
    QTest::addColumn<QStringList>("after"); // the book's new rows, "number|account|password|note"

    // Against bob's a1 to a3: the first a1|p1|n1 is already there and the second x|y|z repeats the
    // first, while A1 (case) and "n1 " (trailing space) differ. That gives 4 added, 2 already
    // there, numbered 4 to 7.
    const QStringList mixed = {"a1|p1|n1", "x|y|z", "x|y|z", "A1|p1|n1", "a1|p1|n1 ", "007|0012|"};
    QTest::newRow("numbered on, the same texts once") << "bob" << mixed << false << 3 << Outcome::Done << "4/2 4-7"
        << QStringList{"4|x|y|z", "5|A1|p1|n1", "6|a1|p1|n1 ", "7|007|0012|"};
    QTest::newRow("dry run: the same counts, nothing added") << "bob" << mixed << true << 3 << Outcome::Done
                                                             << "4/2 4-7" << QStringList{};
    // 41 + 1 = 42: numbering goes on from the largest ID, not from the count of rows.
    QTest::newRow("after a gap in the numbers") << "bob" << QStringList{"u|p|n"} << false << 41 << Outcome::Done
                                                << "1/0 42-42" << QStringList{"42|u|p|n"};
    // With nothing added, the first and last numbers stay empty and show as "-".
    QTest::newRow("nothing new") << "bob" << QStringList{"a2|p2|n2"} << false << 3 << Outcome::Done << "0/1 -"
                                 << QStringList{};
    // The second entry's empty account fails the whole import, so the first is not added either
    // and the counts stay 0.
    QTest::newRow("an empty account stops it all") << "bob" << QStringList{"u|p|n", "|p|n"} << false << 3
                                                   << Outcome::EmptyName << "0/0 -" << QStringList{};
    // The first entry would get 2147483647 and the second 2147483648, which does not fit, so the
    // first is taken back too.
    QTest::newRow("numbers used up halfway") << "bob" << QStringList{"u|p|n", "v|p|n"} << false << 2147483646
                                             << Outcome::NumbersUsedUp << "0/0 -" << QStringList{};
    // The trigger aborts the second insert, the first is rolled back, and the counts end at 0.
    QTest::newRow("the store refuses the second insert") << "bob" << QStringList{"u|p|n", "refused|p|n", "w|p|n"}
                                                         << false << 3 << Outcome::Refused << "0/0 -" << QStringList{};
    QTest::newRow("no table of his own") << "Bob" << QStringList{"u|p|n"} << false << 3 << Outcome::NoSuchUser
                                         << "0/0 -" << QStringList{};
}

void TestAccounts::importing()
{
    QFETCH(QString, user);
    QFETCH(QStringList, entries);
    QFETCH(bool, dryRun);
    QFETCH(int, largest);
    QFETCH(Outcome, expected);
    QFETCH(QString, counts);
    QFETCH(QStringList, after);
    Book b;
    if (largest != 3)
        QVERIFY(b.dir.exec(QString("update bob set ID=%1 where ID=3").arg(largest)));
    // Refuses any insert whose account is "refused", for the row that tests a store refusal.
    QVERIFY(b.dir.exec("create trigger refuse before insert on bob when new.用户名 = 'refused' "
                       "begin select raise(abort, 'refused'); end"));
    std::vector<accounts::NewEntry> news;
    for (const QString& e : entries) {
        // Splitting on | keeps empty fields and spaces, so "007|0012|" gives an empty note.
        const QStringList t = e.split('|');
        news.push_back({s(t[0]), s(t[1]), s(t[2])});
    }
    const QStringList before = b.dir.entries("bob");
    std::size_t told = 0;
    // Progress must come one entry at a time (1, 2, 3) with no step skipped or repeated.
    const accounts::Imported imported = accounts::importEntries(b.c, s(user), news, dryRun, [&](std::size_t done) {
        QCOMPARE(done, told + 1);
        told = done;
    });
    QCOMPARE(imported.outcome, expected);
    // Formats the results as added/already there first-last, the form of the counts column.
    QCOMPARE(QString("%1/%2 %3-%4").arg(imported.added).arg(imported.alreadyThere).arg(q(imported.firstNumber),
                                                                                      q(imported.lastNumber)),
             counts);
    QVERIFY(!b.c.inTransaction());
    QStringList rows;
    for (const accounts::Entry& e : b.entries())
        rows << q(e.number + '|' + e.account + '|' + e.password + '|' + e.note);
    // Rows past the book's first three are what the import added.
    QCOMPARE(rows.mid(3), after);
    // The book's own rows are the same as before the import.
    QCOMPARE(b.dir.entries("bob").mid(0, 3), before);
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestAccounts)
#include "tst_accounts.moc"
