// SPDX-License-Identifier: GPL-3.0-or-later
// The account store on real SQLCipher files in temporary directories.
#include "store/keys.h"
#include "store/statements.h"
#include "store/store.h"
#include "tests/support/small_disk.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <set>

using namespace store;

namespace {

// The driver connection string for a file path, as the older program wrote it. Pure: DefaultDir is
// the path up to its last separator, where a separator is '\\' or '/' (whichever comes last).
std::string driverConnectionString(const std::string& filePath, const std::string& password)
{
    // Pieces go in a fixed order: DBQ, then DefaultDir if the path has a separator, then the fixed
    // driver and FIL pieces, then PWD if a password was given, then a closing semicolon. For
    // "C:\\management.mdb" the last separator is at index 2, so DefaultDir is "C:".
    std::string s = "ODBC;DBQ=" + filePath;
    // find_last_of takes whichever of the two separators comes last, so a mixed path such as
    // "a/b\\c.mdb" gives the directory "a/b".
    const auto sep = filePath.find_last_of("\\/");
    if (sep != std::string::npos)
        s += ";DefaultDir=" + filePath.substr(0, sep);
    s += ";Driver={Microsoft Access Driver (*.mdb)};FIL=MS Access";
    // An empty password drops the PWD piece entirely rather than writing "PWD=;", as the "no
    // separator, no password" row expects.
    if (!password.empty())
        s += ";PWD=" + password;
    s += ";";
    return s;
}


// Kept as std::string so every open in the tests and in the worker processes passes the same
// password as the store made by make-store.
const std::string kPw = kDatabasePassword;

// Goes through UTF-8, so Chinese names in test data reach the store as UTF-8 bytes.
std::string s(const QString& q)
{
    return q.toStdString();
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Gives -1 when the query fails, as for a missing table, so a test can tell a missing table from
// an empty one. Columns are numbered from 1, so read(1) is the count.
int rowCount(Connection& c, const std::string& table)
{
    Result r = c.query("select count(*) from " + table);
    return r.isFailure() ? -1 : r.read(1).number;
}

// Adds an entry as the book does: next number and insert in one transaction.
bool addEntry(Connection& c, const std::string& table, const std::string& user, const std::string& pw,
              const std::string& note)
{
    // The read of the largest ID and the insert run inside one transaction. twoProcesses relies on
    // this when it expects no number to be handed out twice across processes.
    if (!c.begin())
        return false;
    // On an empty table the result has no row and the ID reads as "0", giving "1". On a failed
    // query it reads as empty text, which also gives "1". A largest ID of 5 gives "6".
    const NextNumber n = nextNumber(readAsText(c.query(sql::nextId(table)).read("ID")));
    // When the number does not fit, the insert is never run, because of the short-circuit. Either
    // that or a change count other than 1 ends the transaction with a rollback.
    if (!n.fits || c.execute(sql::entryInsert(table, n.text, user, pw, note)).changes != 1) {
        c.rollback();
        return false;
    }
    // The commit's own result is returned, so a refused commit, as in the damage test, reports
    // false even though the insert worked.
    return c.commit();
}

// What the stock shell prints for `script` run on the file after keying it with the password, or
// "" when it did not finish. A SQLCipher 4 shell needs the compatibility pragma and answers it
// with "ok"; 3 ignores it silently.
QString shellOutput(const std::string& path, const QString& script)
{
    QProcess shell;
    shell.start("sqlcipher", {q(path)});
    shell.write("PRAGMA key='" + QByteArray(kDatabasePassword) + "';\nPRAGMA cipher_compatibility = 3;\n"
                + script.toUtf8());
    // Closing stdin gives the shell end of input, so it exits after the script instead of waiting
    // for more.
    shell.closeWriteChannel();
    // After 20 seconds the output is empty, which never equals an expected output, so a hung shell
    // fails the comparing test rather than blocking it.
    if (!shell.waitForFinished(20000))
        return {};
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    return out.startsWith("ok\n") ? out.mid(3) : out;
}

bool haveShell()
{
    // Looks the shell up on PATH. Tests that need it skip when it is absent rather than fail.
    return !QStandardPaths::findExecutable("sqlcipher").isEmpty();
}

}  // namespace

// Qt test object: each private slot is one test, and a slot ending in _data supplies the rows its
// namesake runs once per row. Most tests start from freshStore, which shares the template written
// once in initTestCase.
class TestStore : public QObject {
    Q_OBJECT

    QString templateStore_;
    // Owns the directory of the latest fresh store. Replacing it destroys the previous
    // QTemporaryDir and, with it, that directory, which is why damageSeenOnceKeepsEveryChangeAway
    // moves it out first.
    std::unique_ptr<QTemporaryDir> dir_;
    // Path of the latest fresh store. keptResultsAreBounded opens it a second time through this
    // field.
    std::string path_;

    // A fresh store (a copy of one written by make-store) in a fresh directory.
    std::string freshStore()
    {
        // Each call makes a new temporary directory, so tests never share a store file.
        dir_ = std::make_unique<QTemporaryDir>();
        path_ = storePath(s(dir_->path()));
        // Copying the template is quicker than running make-store for every test. The copy's
        // result is not checked here; a failed copy shows up as a failed open later.
        QFile::copy(templateStore_, q(path_));
        // Owner read and write are set explicitly, so the copy can be opened for writing whatever
        // mode the template file has.
        QFile(q(path_)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path_;
    }

private slots:
    void initTestCase();
    void statementTexts_data();
    void statementTexts();
    void connectionString_data();
    void connectionString();
    void openFails_data();
    void openFails();
    void openOverOpen();
    void eachFileItsOwnKey();
    void oddDirectories_data();
    void oddDirectories();
    void readsByNameAndNumber();
    void valuesKeptAsTyped_data();
    void valuesKeptAsTyped();
    void nullAndEmptyCells();
    void nextNumberText_data();
    void nextNumberText();
    void numberingInTheStore();
    void newUserNames_data();
    void newUserNames();
    void exactTableNames_data();
    void exactTableNames();
    void executeReportsChanges();
    void oneStatementOnly();
    void transactions();
    void keptResultsAreBounded();
    void fatalDataType();
    void fileIsEncryptedAndStandard();
    void storesFromOtherLibraries_data();
    void storesFromOtherLibraries();
    void makeStoreNeverOverwrites();
    void failuresSayWhy_data();
    void failuresSayWhy();
    void damageSeenOnceKeepsEveryChangeAway();
    void aFullDiskSaysSo();
    void oneWaitPerAction();
    void twoProcesses();
    void killedMidTransaction();
};

void TestStore::initTestCase()
{
    // make-store lives in the build directory, and tests below also run it directly, so the run
    // cannot go on without this variable.
    const QString build = qEnvironmentVariable("VORBEL_BUILD_DIR");
    QVERIFY2(!build.isEmpty(), "VORBEL_BUILD_DIR not set");
    // Static, so the template directory outlives this function and stays for the whole run, to be
    // removed at program exit.
    static QTemporaryDir templateDir;
    templateStore_ = templateDir.filePath("template.mdb");
    // make-store must exit with 0 having written the template. Every freshStore copies this one
    // file.
    QCOMPARE(QProcess::execute(build + "/make-store", {templateStore_}), 0);
}

void TestStore::statementTexts_data()
{
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("expected");
    // Expected texts pass through fromUtf8 because several contain Chinese column and table names.
    // The comparison is exact, down to spacing.
    auto row = [](const char* name, const std::string& built, const char* expected) {
        QTest::newRow(name) << q(built) << QString::fromUtf8(expected);
    };
    row("user lookup", sql::userLookup("bob"), "SELECT * FROM management WHERE username='bob'");
    row("user list", sql::userList(), "select username from management");
    row("user insert", sql::userInsert("bob", "p1", "p2"),
        "insert into management(username,password1,password2) values('bob','p1','p2')");
    row("password update", sql::passwordUpdate("n1", "n2", "bob"),
        "update management set password1='n1',password2='n2' where username= 'bob'");
    row("user delete", sql::userDelete("bob"), "delete from management where username='bob'");
    row("entry table", sql::entryTableCreate("张三"), "CREATE TABLE 张三 (ID INT ,用户名 TEXT , 口令 TEXT , 备注 NOTE TEXT)");
    row("drop table", sql::entryTableDrop("张三"), "drop table 张三");
    row("listing", sql::entryListing("bob"), "select * from bob");
    row("next id", sql::nextId("bob"), "select ID from bob where ID = ( select max(ID) from bob)");
    row("entry insert", sql::entryInsert("bob", "7", "u", "p", "n"),
        "insert into bob(ID,用户名,口令,备注) values('7','u','p','n')");
    row("entry update", sql::entryUpdate("bob", "u", "p", "n", "7"),
        "update bob set 用户名='u',口令='p',备注='n' where ID=7");
    row("entry delete", sql::entryDelete("bob", "7"), "delete from [bob]  where  [ID]=7");
    row("delete all", sql::entryDeleteAll("bob"), "delete from bob");
    row("empty values", sql::userInsert("", "", ""), "insert into management(username,password1,password2) values('','','')");
    // Every single quote is doubled inside a quoted value: "''" becomes four quotes, and wrapped
    // in the value's own quotes it makes six.
    row("quotes doubled", sql::entryInsert("bob", "1", "O'Brien", "''", "x' or '1'='1"),
        "insert into bob(ID,用户名,口令,备注) values('1','O''Brien','''''','x'' or ''1''=''1')");
    row("quotes in update", sql::passwordUpdate("a'", "'b", "c'd"),
        "update management set password1='a''',password2='''b' where username= 'c''d'");
    row("quote alone", sql::quote("'"), "''");
    // Only the single quote is escaped. Backslash, double quote, LIKE wildcards, semicolon and
    // comment dashes pass through unchanged.
    row("no other escaping", sql::quote("a\\b\"c%_;--"), "a\\b\"c%_;--");
}

void TestStore::statementTexts()
{
    QFETCH(QString, built);
    QFETCH(QString, expected);
    QCOMPARE(built, expected);
}

void TestStore::connectionString_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::newRow("windows dir") << "C:\\Book\\management.mdb" << "qtv48215mp"
                                 << "ODBC;DBQ=C:\\Book\\management.mdb;DefaultDir=C:\\Book;Driver={Microsoft Access "
                                    "Driver (*.mdb)};FIL=MS Access;PWD=qtv48215mp;";
    // At the drive root the last separator sits right after the colon, so DefaultDir is just "C:".
    QTest::newRow("drive root") << "C:\\management.mdb" << "qtv48215mp"
                                << "ODBC;DBQ=C:\\management.mdb;DefaultDir=C:;Driver={Microsoft Access Driver "
                                   "(*.mdb)};FIL=MS Access;PWD=qtv48215mp;";
    QTest::newRow("posix dir") << "/opt/book/management.mdb" << "qtv48215mp"
                               << "ODBC;DBQ=/opt/book/management.mdb;DefaultDir=/opt/book;Driver={Microsoft Access "
                                  "Driver (*.mdb)};FIL=MS Access;PWD=qtv48215mp;";
    // No separator means npos, so there is no DefaultDir, and the empty password leaves out PWD.
    QTest::newRow("no separator, no password") << "management.mdb" << ""
                                               << "ODBC;DBQ=management.mdb;Driver={Microsoft Access Driver "
                                                  "(*.mdb)};FIL=MS Access;";
}

void TestStore::connectionString()
{
    QFETCH(QString, path);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QCOMPARE(q(driverConnectionString(s(path), s(password))), expected);
    // Whatever the inputs, the string never names a user ID piece.
    QVERIFY(!q(driverConnectionString(s(path), s(password))).contains(";UID="));
    // storePath appends "/management.mdb" to the directory. An empty directory therefore yields a
    // path at the file system root.
    QCOMPARE(q(storePath("/opt/book")), QString("/opt/book/management.mdb"));
    QCOMPARE(q(storePath("")), QString("/management.mdb"));
}

void TestStore::openFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("wrong password") << "password";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("short file") << "short";
    QTest::newRow("plain sqlite file") << "plain";
}

void TestStore::openFails()
{
    QFETCH(QString, fault);
    const std::string path = freshStore();
    std::string password = kPw;
    // Each fault spoils a fresh store in its own way. The "empty" row keeps the truncated file
    // with nothing written.
    if (fault == "missing") {
        QFile::remove(q(path));
    } else if (fault == "password") {
        password = "qtv48215mq";
    } else {
        QFile f(q(path));
        // Truncate empties the file. "short" then writes six bytes, far less than one database
        // page.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (fault == "short")
            f.write("SQLite");
        // The plain case replaces the file with a valid but unkeyed SQLite database holding a
        // management table. open must still refuse it.
        if (fault == "plain") {
            f.close();
            QFile::remove(q(path));
            sqlite3* db = nullptr;  // no key: an ordinary SQLite file
            QCOMPARE(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "create table management(username TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
    }
    // The bytes are taken before the open, so the test can show that a failed open writes nothing
    // to the file.
    QByteArray onDisk;
    // For the missing file the read-only open fails and onDisk stays empty; it is not compared in
    // that case.
    if (QFile f(q(path)); f.open(QIODevice::ReadOnly))
        onDisk = f.readAll();

    Connection c;
    QVERIFY(!c.open(path, password));
    QVERIFY(!c.isOpen());
    QVERIFY(!c.lastError().empty());
    // The failure result: end at once, every read empty text.
    Result r = c.query(sql::userLookup("bob"));
    QVERIFY(r.isFailure());
    QVERIFY(r.atEnd());
    QCOMPARE(r.read("username").kind, Kind::Text);
    QCOMPARE(q(r.read("username").text), QString());
    QCOMPARE(q(r.read(1).text), QString());
    // Moving past the end of the failure result leaves it at its end.
    r.moveNext();
    QVERIFY(r.atEnd());
    QVERIFY(!c.execute(sql::userInsert("bob", "p", "p")).ok);
    QVERIFY(!c.begin());
    // Nothing was created or written.
    QCOMPARE(QFile::exists(q(path)), fault != "missing");
    if (fault != "missing") {
        QFile f(q(path));
        f.open(QIODevice::ReadOnly);
        QCOMPARE(f.readAll(), onDisk);
    }
}

void TestStore::openOverOpen()
{
    const std::string path = freshStore();
    Connection c;
    QVERIFY(c.open(path, kPw));
    QVERIFY(c.execute(sql::userInsert("bob", "p1", "p1")).ok);
    // This result is taken before the failing opens. It must stay readable through them.
    Result old = c.query(sql::userLookup("bob"));
    QCOMPARE(q(old.read("password1").text), QString("p1"));

    // A failing open keeps the connection and its results in use.
    QVERIFY(!c.open(path + ".missing", kPw));
    QVERIFY(!c.open(path, "wrong"));
    QVERIFY(c.isOpen());
    QCOMPARE(q(old.read("password1").text), QString("p1"));
    QVERIFY(c.execute(sql::passwordUpdate("p2", "p2", "bob")).ok);
    QVERIFY(!QFile::exists(q(path + ".missing")));

    // A successful one replaces it, and the old results read as the failure result.
    QVERIFY(c.open(path, kPw));
    QVERIFY(old.isFailure());
    QVERIFY(old.atEnd());
    QCOMPARE(q(old.read("password1").text), QString());
    // Reading "p2" shows that the update made between the failed opens was kept.
    QCOMPARE(q(c.query(sql::userLookup("bob")).read("password1").text), QString("p2"));

    // Close drops them too, and a copy of a handle shares that fate.
    Result kept = c.query(sql::userList());
    // A copy of a Result refers to the same underlying result, so closing the connection ends
    // both.
    Result copy = kept;
    c.close();
    // A second close has no further effect; queries after it fail.
    c.close();
    QVERIFY(kept.atEnd() && copy.atEnd());
    QVERIFY(c.query(sql::userList()).isFailure());
}

void TestStore::eachFileItsOwnKey()
{
    // Two files written apart have different salts, hence different keys, in one process.
    const std::string first = freshStore();
    QTemporaryDir otherDir;
    const std::string second = storePath(s(otherDir.path()));
    // The second store comes straight from make-store rather than from a copy of the template, so
    // it has a salt of its own.
    QCOMPARE(QProcess::execute(qEnvironmentVariable("VORBEL_BUILD_DIR") + "/make-store", {q(second)}), 0);
    // rawKeyFor derives the key from the file and the password. The same password gives different
    // keys for the two files.
    QVERIFY(keys::rawKeyFor(first, kPw) != keys::rawKeyFor(second, kPw));
    Connection a, b;
    // The opens are repeated so that switching between the two files after earlier opens still
    // picks the right key for each.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(a.open(first, kPw));
        QVERIFY(b.open(second, kPw));
        // A wrong password fails, and b stays open on the second file, as openOverOpen shows for a
        // failing open.
        QVERIFY(!b.open(second, "other password"));
    }
    QVERIFY(a.execute(sql::userInsert("only-in-first", "p", "p")).ok);
    // b counts no rows, so the insert through a reached only the first file.
    QCOMPARE(rowCount(b, "management"), 0);
}

void TestStore::oddDirectories_data()
{
    QTest::addColumn<QString>("directory");
    // The directory names hold connection-string syntax, a blank and a quote, and Chinese. The
    // store path must carry them all unchanged.
    QTest::newRow("connection-string pieces") << "a;PWD=x;DBQ=y;";
    QTest::newRow("blank and quote") << "it's a dir";
    QTest::newRow("chinese") << "密码本";
}

void TestStore::oddDirectories()
{
    QFETCH(QString, directory);
    QTemporaryDir root;
    // The odd name becomes a real directory under a temporary root, and the template is copied
    // into it.
    QVERIFY(QDir(root.path()).mkdir(directory));
    const std::string path = storePath(s(root.filePath(directory)));
    QVERIFY(QFile::copy(templateStore_, q(path)));
    Connection c;
    // On failure the connection's error text becomes the test message.
    QVERIFY2(c.open(path, kPw), c.lastError().c_str());
    QVERIFY(c.execute(sql::userInsert("bob", "p", "p")).ok);
    QCOMPARE(rowCount(c, "management"), 1);
}

void TestStore::readsByNameAndNumber()
{
    Connection c;
    QVERIFY(c.open(freshStore(), kPw));
    // An empty directory: the list ends at once; a lookup reads empty text without an end test.
    QVERIFY(c.query(sql::userList()).atEnd());
    // A lookup that matches no row is not a failure. It reads empty text without the caller
    // testing for the end.
    Result none = c.query(sql::userLookup("bob"));
    QVERIFY(!none.isFailure());
    QCOMPARE(none.read("username").kind, Kind::Text);
    QCOMPARE(q(none.read("username").text), QString());
    QCOMPARE(q(none.read("password1").text), QString());

    QVERIFY(c.execute(sql::userInsert("bob", "secret", "secret2")).ok);
    // "Bob" and "bob" are separate users: the lookup for "bob" returns only the lower-case row.
    QVERIFY(c.execute(sql::userInsert("Bob", "other", "other")).ok);
    Result r = c.query(sql::userLookup("bob"));
    QCOMPARE(q(r.read("username").text), QString("bob"));
    QCOMPARE(q(r.read("password1").text), QString("secret"));
    // Columns are numbered from 1 as username, password1, password2, so column 3 is password2.
    QCOMPARE(q(r.read(3).text), QString("secret2"));
    // Names match byte for byte; unknown names and numbers read empty text.
    QCOMPARE(q(r.read("USERNAME").text), QString());
    QCOMPARE(q(r.read("Password1").text), QString());
    QCOMPARE(q(r.read("nosuch").text), QString());
    // Numbers outside 1 to 3 read as empty text, like unknown names.
    QCOMPARE(q(r.read(0).text), QString());
    QCOMPARE(q(r.read(4).text), QString());
    QVERIFY(!r.atEnd());
    r.moveNext();
    QVERIFY(r.atEnd());
    // Moving again past the end keeps the result at its end, and reads stay empty.
    r.moveNext();
    QVERIFY(r.atEnd());
    QCOMPARE(q(r.read("username").text), QString());

    std::multiset<std::string> names;
    // readRequiringText would call the fatal data type handler if a name came back as anything but
    // text.
    for (Result l = c.query(sql::userList()); !l.atEnd(); l.moveNext())
        names.insert(readRequiringText(l.read(1)));
    // A multiset is used, so the test relies on neither the order of the rows nor their
    // distinctness.
    QCOMPARE(names, (std::multiset<std::string>{"Bob", "bob"}));
}

void TestStore::valuesKeptAsTyped_data()
{
    QTest::addColumn<QString>("value");
    // The rows mix injection attempts, numeric-looking text that must not become a number,
    // surrounding blanks, Chinese with a full-width comma, and the empty string.
    QTest::newRow("or clause") << "x' or '1'='1";
    QTest::newRow("drop") << "a');drop table management;--";
    QTest::newRow("closing quote") << "'";
    QTest::newRow("doubled quotes") << "''";
    QTest::newRow("comment") << "a'--";
    QTest::newRow("leading zeros") << "007";
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("blanks kept") << "  x  ";
    QTest::newRow("chinese") << "张三的备注，含逗号";
    QTest::newRow("empty") << "";
}

void TestStore::valuesKeptAsTyped()
{
    QFETCH(QString, value);
    const std::string v = s(value);
    Connection c;
    QVERIFY(c.open(freshStore(), kPw));
    QVERIFY(c.execute(sql::userInsert("alice", "pa", "pa")).ok);
    QVERIFY(c.execute(sql::entryTableCreate("alice")).ok);
    // This entry takes ID 1, so the entry holding the typed value gets ID 2, and the later queries
    // address it by that number.
    QVERIFY(addEntry(c, "alice", "other", "other", "other"));

    // As a user name, password and entry field: stored and read back as typed.
    QCOMPARE(c.execute(sql::userInsert(v, v, v)).changes, 1LL);
    Result u = c.query(sql::userLookup(v));
    QCOMPARE(q(u.read("username").text), value);
    QCOMPARE(q(u.read("password1").text), value);
    QVERIFY(addEntry(c, "alice", v, v, v));
    Result e = c.query(sql::entryListing("alice") + " where ID=2");
    // Columns 2 to 4 hold user name, password and note. Each must read back as text equal to what
    // was typed, so "007" and "1e3" stay text.
    for (int col = 2; col <= 4; ++col)
        QCOMPARE(q(readRequiringText(e.read(col))), value);

    // Changes address only what they name.
    QCOMPARE(c.execute(sql::entryUpdate("alice", v, v, v + "!", "2")).changes, 1LL);
    QCOMPARE(q(c.query(sql::entryListing("alice") + " where ID=2").read(4).text), value + "!");
    // The update and delete name the user v, and each touches exactly one row. Alice's password,
    // the user count of 1 and the entry with ID 1 show that nothing else moved.
    QCOMPARE(c.execute(sql::passwordUpdate(v, v, v)).changes, 1LL);
    QCOMPARE(c.execute(sql::userDelete(v)).changes, 1LL);
    QCOMPARE(q(c.query(sql::userLookup("alice")).read("password1").text), QString("pa"));
    QCOMPARE(rowCount(c, "management"), 1);
    QCOMPARE(rowCount(c, "alice"), 2);
    QCOMPARE(q(c.query(sql::entryListing("alice") + " where ID=1").read(4).text), QString("other"));
}

void TestStore::nullAndEmptyCells()
{
    Connection c;
    QVERIFY(c.open(freshStore(), kPw));
    QVERIFY(c.execute(sql::entryTableCreate("bob")).ok);
    // Three rows: one with only ID 3, one with a NULL ID and empty texts, and one with an
    // empty-text ID and user name "x".
    QVERIFY(c.execute("insert into bob(ID) values(3)").ok);
    QVERIFY(c.execute("insert into bob(ID,用户名,口令,备注) values(NULL,'','','')").ok);
    QVERIFY(c.execute("insert into bob(ID,用户名) values('','x')").ok);
    Result r = c.query(sql::entryListing("bob"));
    // The rows are read in the order they were inserted. The third row's column 2 holds "x", so it
    // is left out of the empty-text check.
    for (int row = 0; row < 3; ++row, r.moveNext()) {
        QVERIFY(!r.atEnd());
        // Column 1 reads as Int kind even where the cell holds NULL or empty text: the kind
        // follows the column's declared type, not the stored value.
        QCOMPARE(r.read(1).kind, Kind::Int);
        for (int col = 2; col <= 4; ++col) {
            // NULL cells in the text columns read as Text kind with empty text.
            QCOMPARE(r.read(col).kind, Kind::Text);
            if (!(row == 2 && col == 2))
                QCOMPARE(q(r.read(col).text), QString());
        }
    }
    QVERIFY(r.atEnd());
    // A result without rows reads each column's empty value by its declared kind.
    Result empty = c.query(sql::entryListing("bob") + " where ID=99");
    QCOMPARE(empty.read("ID").kind, Kind::Int);
    // With no row, the INT column reads as Int, and readAsText turns its empty value into "0".
    // nextNumber turns that "0" into "1".
    QCOMPARE(q(readAsText(empty.read("ID"))), QString("0"));
    QCOMPARE(empty.read("备注").kind, Kind::Text);
}

void TestStore::nextNumberText_data()
{
    QTest::addColumn<QString>("largest");
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("fits");
    // Empty text, as from a failed query, numbers from 1, the same as zero.
    QTest::newRow("empty text") << "" << "1" << true;
    QTest::newRow("zero") << "0" << "1" << true;
    QTest::newRow("five") << "5" << "6" << true;
    // Negative largest values count up by one: -3 gives -2.
    QTest::newRow("negative") << "-3" << "-2" << true;
    // A leading number is used and the rest ignored, so "12abc" gives 13. Text with no leading
    // number gives 1.
    QTest::newRow("leading number") << "12abc" << "13" << true;
    QTest::newRow("no number") << "abc" << "1" << true;
    // The boundary is 2147483647, the largest 32-bit signed value. One past it is still given as
    // text but marked as not fitting.
    QTest::newRow("last that fits") << "2147483646" << "2147483647" << true;
    QTest::newRow("one too many") << "2147483647" << "2147483648" << false;
    // For a 14-digit largest value the next number comes back in exponent form, "1e+14", and does
    // not fit.
    QTest::newRow("wider than 13 digits") << "99999999999999" << "1e+14" << false;
}

void TestStore::nextNumberText()
{
    QFETCH(QString, largest);
    QFETCH(QString, next);
    QFETCH(bool, fits);
    const NextNumber n = nextNumber(s(largest));
    QCOMPARE(q(n.text), next);
    QCOMPARE(n.fits, fits);
}

void TestStore::numberingInTheStore()
{
    Connection c;
    QVERIFY(c.open(freshStore(), kPw));
    QVERIFY(c.execute(sql::entryTableCreate("bob")).ok);
    // Computes the next number the way addEntry does, from the largest ID in the table.
    auto next = [&] { return q(nextNumber(readAsText(c.query(sql::nextId("bob")).read("ID"))).text); };
    QCOMPARE(next(), QString("1"));
    for (const char* id : {"1", "2", "5"})
        QVERIFY(c.execute(sql::entryInsert("bob", id, "u", "p", "")).ok);
    // After IDs 1, 2 and 5 the next is 6: the gap at 3 and 4 is not filled.
    QCOMPARE(next(), QString("6"));
    QCOMPARE(c.execute(sql::entryDelete("bob", "5")).changes, 1LL);
    // Deleting 5 makes 2 the largest, so the next is 3, and a number once used can come round
    // again.
    QCOMPARE(next(), QString("3"));
    // The two remaining rows are removed, and numbering starts at 1 again.
    QCOMPARE(c.execute(sql::entryDeleteAll("bob")).changes, 2LL);
    QCOMPARE(next(), QString("1"));
    // A missing table: the failed query reads empty text, which numbers from 1.
    QCOMPARE(q(nextNumber(readAsText(c.query(sql::nextId("nobody")).read("ID"))).text), QString("1"));
    // The largest 32-bit number leaves no room.
    QVERIFY(c.execute(sql::entryInsert("bob", "2147483647", "u", "p", "")).ok);
    // With 2147483647 stored, the next number does not fit. addEntry would refuse the insert.
    QVERIFY(!nextNumber(readAsText(c.query(sql::nextId("bob")).read("ID"))).fits);
}

void TestStore::newUserNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("check");
    QTest::addColumn<bool>("collides");
    // The NameCheck values are stored as ints so they fit a QTest data column; the test compares
    // them as ints.
    const int ok = int(NameCheck::Ok), notId = int(NameCheck::NotIdentifier), kw = int(NameCheck::Keyword),
              res = int(NameCheck::Reserved);
    // Collision is checked against the tables bob and management, and against sqlite_master.
    // "MANAGEMENT" collides, so the check ignores case.
    QTest::newRow("management") << "management" << res << true;
    QTest::newRow("MANAGEMENT") << "MANAGEMENT" << res << true;
    QTest::newRow("sqlite_master") << "sqlite_master" << res << true;
    // Names starting with "sqlite_" are reserved in any case, but "SQLite_x" names no existing
    // table, so it does not collide.
    QTest::newRow("sqlite_anything") << "SQLite_x" << res << false;
    // "Bob" passes the name rule yet collides with the table bob, unlike tableExistsExactly, which
    // matches bytes exactly.
    QTest::newRow("Bob beside bob") << "Bob" << ok << true;
    QTest::newRow("bob itself") << "bob" << ok << true;
    QTest::newRow("digit first") << "1abc" << notId << false;
    QTest::newRow("keyword") << "select" << kw << false;
    QTest::newRow("keyword upper") << "TABLE" << kw << false;
    for (const char* word : {"from", "Where", "values", "create", "drop", "order", "group", "set", "into"})
        QTest::addRow("keyword %s", word) << word << kw << false;
    // Words the store takes as a bare table name in every statement are ordinary names.
    for (const char* word : {"Key", "Plan", "Window", "Action", "No", "Row", "Query", "First", "Last", "temp", "main"})
        QTest::addRow("ordinary word %s", word) << word << ok << false;
    QTest::newRow("blank inside") << "a b" << notId << false;
    QTest::newRow("bracket") << "a]b" << notId << false;
    QTest::newRow("quote") << "a'b" << notId << false;
    QTest::newRow("semicolon") << "a;b" << notId << false;
    QTest::newRow("full-width comma") << "张，三" << notId << false;
    QTest::newRow("empty") << "" << notId << false;
    // The data cell is a null QString. The test body swaps in a byte string with a byte that is
    // invalid in UTF-8, which a QString cannot hold as is.
    QTest::newRow("broken utf-8") << QString() << notId << false;
    QTest::newRow("chinese") << "张三" << ok << false;
    QTest::newRow("chinese with underscore, digit") << "用户_1" << ok << false;
    QTest::newRow("underscore first") << "_x9" << ok << false;
    QTest::newRow("accented") << "José" << ok << false;
}

void TestStore::newUserNames()
{
    QFETCH(QString, name);
    QFETCH(int, check);
    QFETCH(bool, collides);
    // Only for the "broken utf-8" row are the raw bytes used; every other row converts the QString
    // to UTF-8.
    const std::string n = QTest::currentDataTag() == QByteArray("broken utf-8") ? std::string("ab\xff") : s(name);
    QCOMPARE(int(checkNewUserName(n)), check);

    Connection c;
    QVERIFY(c.open(freshStore(), kPw));
    QVERIFY(c.execute(sql::entryTableCreate("bob")).ok);
    QCOMPARE(tableNameCollides(c, n), collides);
    // A name the rule lets through makes a working entry table, and reaches nothing else.
    if (check == int(NameCheck::Ok) && !collides) {
        QVERIFY(c.execute(sql::entryTableCreate(n)).ok);
        QVERIFY(addEntry(c, n, "u", "p", "n"));
        QCOMPARE(rowCount(c, n), 1);
        QCOMPARE(rowCount(c, "bob"), 0);
        // Once created, the new table makes the same name collide.
        QVERIFY(tableNameCollides(c, n));
        QCOMPARE(c.execute(sql::entryDelete(n, "1")).changes, 1LL);
        QVERIFY(c.execute(sql::entryTableDrop(n)).ok);
    }
}

void TestStore::exactTableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("same bytes") << "bob" << true;
    QTest::newRow("first letter in upper case") << "Bob" << false;
    QTest::newRow("all upper case") << "BOB" << false;
    QTest::newRow("user directory") << "management" << true;
    QTest::newRow("user directory, upper case") << "Management" << false;
    // A view named bobs exists, but it is not a table, so it does not count.
    QTest::newRow("a view, not a table") << "bobs" << false;
    // The name is matched as data; quote text cannot widen the match to other tables.
    QTest::newRow("quote in the name") << "bob' or '1'='1" << false;
    QTest::newRow("no such table") << "alice" << false;
}

void TestStore::exactTableNames()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    Connection c;
    QVERIFY(c.open(freshStore(), kPw));
    QVERIFY(c.execute(sql::entryTableCreate("bob")).ok);
    QVERIFY(c.execute("create view bobs as select * from bob").ok);
    QCOMPARE(tableExistsExactly(c, s(name)), exists);
    c.close();
    // After close the store cannot be read, so no table is found.
    QVERIFY(!tableExistsExactly(c, "bob"));  // an unreadable store has no tables
}

void TestStore::executeReportsChanges()
{
    Connection c;
    QVERIFY(c.open(freshStore(), kPw));
    QVERIFY(c.execute(sql::entryTableCreate("张三")).ok);
    // Creating an existing table fails.
    QCOMPARE(c.execute(sql::entryTableCreate("张三")).ok, false);
    QCOMPARE(c.execute(sql::userInsert("张三", "p", "p")).changes, 1LL);
    // Creating a table reports zero changed rows, though it succeeds.
    QCOMPARE(c.execute(sql::entryTableCreate("李四")).changes, 0LL);
    // A quoted number goes into the INT column as a number; NOTE keeps its text.
    QVERIFY(c.execute(sql::entryInsert("张三", "1", "u", "p", "007")).ok);
    QVERIFY(c.execute(sql::entryInsert("张三", "2", "u", "p", "1e3")).ok);
    Result r = c.query(sql::entryListing("张三"));
    QCOMPARE(r.read("ID").kind, Kind::Int);
    QCOMPARE(r.read("ID").number, 1);
    QCOMPARE(q(r.read("备注").text), QString("007"));
    r.moveNext();
    QCOMPARE(q(readRequiringText(r.read(4))), QString("1e3"));

    // Updating or deleting an ID that does not exist succeeds with zero changes, as do updates and
    // deletes of an unknown user.
    QCOMPARE(c.execute(sql::entryUpdate("张三", "a", "b", "c", "9")).changes, 0LL);
    QCOMPARE(c.execute(sql::entryUpdate("张三", "a", "b", "c", "2")).changes, 1LL);
    QCOMPARE(c.execute(sql::entryDelete("张三", "9")).changes, 0LL);
    QCOMPARE(c.execute(sql::passwordUpdate("x", "x", "nobody")).changes, 0LL);
    QCOMPARE(c.execute(sql::userDelete("nobody")).changes, 0LL);
    // Both entries go, and the count is 2. Dropping the table then reports zero changes.
    QCOMPARE(c.execute(sql::entryDeleteAll("张三")).changes, 2LL);
    QCOMPARE(c.execute(sql::entryTableDrop("张三")).changes, 0LL);
    // Once the table is dropped, statements on it fail and carry error text.
    ExecResult bad = c.execute(sql::entryDeleteAll("张三"));
    QVERIFY(!bad.ok);
    QVERIFY(!bad.error.empty());
    // An empty statement fails in execute and in query alike.
    QVERIFY(!c.execute("").ok);
    QVERIFY(c.query("").isFailure());
    QVERIFY(c.query("select * from nosuchtable").isFailure());
}

void TestStore::oneStatementOnly()
{
    Connection c;
    QVERIFY(c.open(freshStore(), kPw));
    QVERIFY(c.execute(sql::userInsert("bob", "p", "p")).ok);
    // execute refuses text with two statements, whatever the first one is.
    QVERIFY(!c.execute("delete from management; drop table management").ok);
    // query refuses two statements too, even when the first is a read.
    QVERIFY(c.query("select * from management; delete from management").isFailure());
    // query does not run a delete.
    QVERIFY(c.query("delete from management").isFailure());
    // BEGIN through query is refused, and no transaction is left open.
    QVERIFY(c.query("BEGIN").isFailure());
    QVERIFY(!c.inTransaction());
    // A single statement followed by a semicolon and a comment is accepted; the where clause
    // matches no user.
    QVERIFY(c.execute("delete from management where username='x' ; -- done\n").ok);
    // The one row is still there, so none of the refused texts deleted anything.
    QCOMPARE(rowCount(c, "management"), 1);
}

void TestStore::transactions()
{
    const std::string path = freshStore();
    Connection c;
    QVERIFY(c.open(path, kPw));
    QVERIFY(c.begin());
    QVERIFY(c.inTransaction());
    // A begin inside an open transaction is refused; transactions do not nest.
    QVERIFY(!c.begin());
    QVERIFY(c.execute(sql::userInsert("a", "p", "p")).ok);
    // Rollback discards user "a", and the count goes back to 0.
    c.rollback();
    QVERIFY(!c.inTransaction());
    QCOMPARE(rowCount(c, "management"), 0);

    QVERIFY(c.begin());
    QVERIFY(c.execute(sql::userInsert("b", "p", "p")).ok);
    QVERIFY(c.execute(sql::entryTableCreate("b")).ok);
    QVERIFY(c.commit());
    // A commit with no open transaction returns false.
    QVERIFY(!c.commit());

    // Left open, a transaction is rolled back by close and by an open over the connection.
    QVERIFY(c.begin());
    QVERIFY(c.execute(sql::userInsert("c", "p", "p")).ok);
    c.close();
    QVERIFY(c.open(path, kPw));
    QVERIFY(c.begin());
    QVERIFY(c.execute(sql::userInsert("d", "p", "p")).ok);
    QVERIFY(c.execute(sql::entryTableCreate("d")).ok);
    // Opening over a connection with an open transaction discards user d and table d, as close did
    // for c. Only b is left.
    QVERIFY(c.open(path, kPw));
    QVERIFY(!c.inTransaction());
    QCOMPARE(rowCount(c, "management"), 1);
    QVERIFY(!tableNameCollides(c, "d"));
    // "B" collides with the committed table b, showing the committed change survived.
    QVERIFY(tableNameCollides(c, "B"));

    // While one connection writes, another waits for it instead of failing.
    Connection other;
    QVERIFY(other.open(path, kPw));
    QVERIFY(c.begin());
    QVERIFY(c.execute(sql::userInsert("e", "p", "p")).ok);
    // While c holds an uncommitted insert, other's count succeeds and shows only the committed
    // row.
    QCOMPARE(rowCount(other, "management"), 1);
    QVERIFY(c.commit());
    // After the commit other sees both rows.
    QCOMPARE(rowCount(other, "management"), 2);
}

void TestStore::keptResultsAreBounded()
{
    Connection c;
    QVERIFY(c.open(freshStore(), kPw));
    QVERIFY(c.execute(sql::userInsert("bob", "p", "p")).ok);
    std::vector<Result> results;
    // A thousand results are kept alive on one connection.
    for (int i = 0; i < 1000; ++i)
        results.push_back(c.query(sql::userLookup("bob")));
    // The oldest result has been dropped and reads as the failure result, while the newest reads
    // normally.
    QVERIFY(results.front().isFailure());
    QCOMPARE(q(results.front().read("username").text), QString());
    QCOMPARE(q(results.back().read("username").text), QString("bob"));
    // The newest few stay readable.
    QCOMPARE(q(results[results.size() - 8].read("username").text), QString("bob"));

    // A handle may outlive its connection.
    Result last = results.back();
    {
        Connection gone;
        QVERIFY(gone.open(path_, kPw));
        last = gone.query(sql::userLookup("bob"));
        QVERIFY(!last.atEnd());
    }
    // Once its connection is gone, the handle reads as the failure result instead of reaching
    // freed state.
    QVERIFY(last.isFailure());
    QCOMPARE(q(last.read("username").text), QString());
}

void TestStore::fatalDataType()
{
    int fatal = 0;
    // The handler counts calls here instead of ending the test, so each non-text read under
    // readRequiringText can be counted.
    setFatalDataTypeHandler([&] { ++fatal; });
    Connection c;
    QVERIFY(c.open(freshStore(), kPw));
    QVERIFY(c.execute(sql::entryTableCreate("bob")).ok);
    QVERIFY(c.execute(sql::entryInsert("bob", "-5", "u", "p", "n")).ok);
    Result r = c.query(sql::entryListing("bob"));
    // readAsText turns the Int cell into "-5" without calling the handler.
    QCOMPARE(q(readAsText(r.read(1))), QString("-5"));
    QCOMPARE(q(readRequiringText(r.read(2))), QString("u"));
    QCOMPARE(fatal, 0);
    // readRequiringText on the Int column calls the handler exactly once.
    readRequiringText(r.read(1));
    QCOMPARE(fatal, 1);
    // A table laid out otherwise: a REAL column is neither text nor integer.
    QVERIFY(c.execute("create table odd (x REAL)").ok);
    QVERIFY(c.execute("insert into odd values (2.5)").ok);
    Result o = c.query("select x from odd");
    // A REAL column is of kind Other. readAsText gives "2.5", and readRequiringText counts as
    // fatal.
    QCOMPARE(o.read(1).kind, Kind::Other);
    QCOMPARE(q(readAsText(o.read(1))), QString("2.5"));
    readRequiringText(o.read(1));
    QCOMPARE(fatal, 2);
    // A failed read gives text, which is never fatal.
    readRequiringText(c.query("select nothing").read(1));
    QCOMPARE(fatal, 2);
    // The handler holds a reference to the local counter, so it is cleared before that counter
    // goes out of scope.
    setFatalDataTypeHandler({});
}

void TestStore::fileIsEncryptedAndStandard()
{
    const std::string path = freshStore();
    {
        Connection c;
        QVERIFY(c.open(path, kPw));
        QVERIFY(c.execute(sql::userInsert("plainname", "plainsecret", "plainsecret")).ok);
        QVERIFY(c.execute(sql::entryTableCreate("plainname")).ok);
        QVERIFY(addEntry(c, "plainname", "accountuser", "accountpw", "notetext"));
    }
    QFile f(q(path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // None of the names, secrets or notes, nor the SQLite header text, may appear in the file's
    // bytes.
    for (const char* plain : {"plainname", "plainsecret", "accountpw", "notetext", "management", "SQLite format"})
        QVERIFY2(!bytes.contains(plain), plain);

    // The stock shell reads a file written with the derived raw key, keyed by the password.
    if (!haveShell())
        QSKIP("sqlcipher shell not installed");
    // One user, the entry's note and a passed integrity check show the stock shell reads the file
    // once keyed by the password.
    QCOMPARE(shellOutput(path, "select count(*) from management;\nselect 备注 from plainname;\nPRAGMA integrity_check;\n"),
             QString("1\nnotetext\nok\n"));
}

void TestStore::storesFromOtherLibraries_data()
{
    QTest::addColumn<QString>("origin");
    QTest::newRow("SQLCipher 3.4.1's shell, two entries") << "fixture";
    QTest::newRow("make-store of the other library's build") << "other build";
}

void TestStore::storesFromOtherLibraries()
{
    // One file format on every library version: a store another one wrote opens and takes changes
    // here, and SQLCipher 3 still reads it afterwards.
    QFETCH(QString, origin);
    QTemporaryDir dir;
    const std::string path = storePath(s(dir.path()));
    QStringList users;
    if (origin == "fixture") {
        // The fixture, taken from the source tree, holds the user 张三 with two entries. Its
        // permissions are set so it can be written.
        QVERIFY(QFile::copy(qEnvironmentVariable("VORBEL_SOURCE_DIR") + "/tests/store/fixtures/sqlcipher3.mdb", q(path)));
        QVERIFY(QFile(q(path)).setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        users << "张三";
    } else {
        // The other build directory comes from the environment; without it this row is skipped.
        const QString other = qEnvironmentVariable("VORBEL_OTHER_BUILD_DIR");
        if (other.isEmpty())
            QSKIP("VORBEL_OTHER_BUILD_DIR names no other build (tools/test sets it)");
        // A store from the other build's make-store has no users.
        QCOMPARE(QProcess::execute(other + "/make-store", {q(path)}), 0);
    }
    {
        Connection c;
        QVERIFY2(c.open(path, kPw), c.lastError().c_str());
        QStringList read;
        for (Result r = c.query(sql::userList()); !r.atEnd(); r.moveNext())
            read << q(r.read("username").text);
        // The user list must equal the users the origin put in: 张三 for the fixture, none
        // otherwise.
        QCOMPARE(read, users);
        if (origin == "fixture") {
            Result r = c.query(sql::entryListing("张三"));
            // The second entry of the fixture's table holds the note "007".
            r.moveNext();
            QCOMPARE(q(r.read("备注").text), QString("007"));
            QVERIFY(addEntry(c, "张三", "new", "pw", "added here"));
        }
        QVERIFY(c.execute(sql::userInsert("bob", "p", "p")).ok);
        QVERIFY(c.execute(sql::entryTableCreate("bob")).ok);
        QVERIFY(addEntry(c, "bob", "u", "pw", "bob's note"));
    }
    Connection again;
    QVERIFY(again.open(path, kPw));
    // Every origin gains exactly one user, bob, on top of those it had.
    QCOMPARE(rowCount(again, "management"), users.size() + 1);
    QCOMPARE(q(again.query(sql::entryListing("bob")).read("备注").text), QString("bob's note"));
    if (!haveShell())
        QSKIP("sqlcipher shell not installed");
    // Only once the changes made here are in the file does the shell still read it and pass the
    // integrity check.
    QCOMPARE(shellOutput(path, "select 备注 from bob;\nPRAGMA integrity_check;\n"), QString("bob's note\nok\n"));
}

void TestStore::makeStoreNeverOverwrites()
{
    // A new store holds the user directory and nothing else.
    const std::string path = freshStore();
    {
        Connection c;
        QVERIFY(c.open(path, kPw));
        // The only schema object in a new store is the management table, and it has no rows.
        QVERIFY(c.query("select name from sqlite_master where name <> 'management'").atEnd());
        QVERIFY(c.query(sql::userList()).atEnd());
        QVERIFY(c.execute(sql::userInsert("bob", "p", "p")).ok);
    }
    QFile f(q(path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    const QString makeStore = qEnvironmentVariable("VORBEL_BUILD_DIR") + "/make-store";
    // make-store on an existing store exits non-zero, and the file's bytes are unchanged,
    // including the user added above.
    QVERIFY(QProcess::execute(makeStore, {q(path)}) != 0);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // A link to nowhere is no place for a new store either.
    const QString link = dir_->filePath("link.mdb"), target = dir_->filePath("target.mdb");
    // A symlink to a path that does not exist. make-store must refuse it and must not create the
    // target through the link.
    QVERIFY(QFile::link(target, link));
    QVERIFY(QProcess::execute(makeStore, {link}) != 0);
    QVERIFY(!QFile::exists(target));
}

// A failed read says whether the statement or the store was at fault.
void TestStore::failuresSayWhy_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<int>("failure");
    QTest::newRow("no such table") << "no table" << int(Failure::Refused);
    QTest::newRow("another connection holds the store") << "lock" << int(Failure::Busy);
    QTest::newRow("a damaged page") << "damage" << int(Failure::Damaged);
    QTest::newRow("closed connection") << "closed" << int(Failure::Unreadable);
}

void TestStore::failuresSayWhy()
{
    QFETCH(QString, trouble);
    QFETCH(int, failure);
    const std::string path = freshStore();
    Connection c, other;
    QVERIFY(c.open(path, kPw));
    QVERIFY(c.execute(sql::entryTableCreate("alice")).ok);
    QVERIFY(c.begin());
    // 200 entries with 40-character notes fill the table well beyond one page. The damage case
    // then writes into its root page.
    for (int i = 1; i <= 200; ++i)
        QVERIFY(c.execute(sql::entryInsert("alice", std::to_string(i), "user", "pw", std::string(40, 'n'))).ok);
    QVERIFY(c.commit());
    std::string table = "alice";
    if (trouble == "no table") {
        table = "bob";
    } else if (trouble == "lock") {
        QVERIFY(other.open(path, kPw));
        // other holds an exclusive lock, so c's read can only end as Busy.
        QVERIFY(other.execute("BEGIN EXCLUSIVE").ok);
    } else if (trouble == "damage") {
        // The table's root page number comes from the schema. The damage goes at byte (page - 1) *
        // 1024 + 512, taking 1024-byte pages: for root page 3 that is byte 2560.
        const int page = c.query("select rootpage from sqlite_master where name='alice'").read(1).number;
        c.close();
        QFile f(q(path));
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(qint64(page - 1) * 1024 + 512));
        QCOMPARE(f.write(QByteArray(16, 'Z')), qint64(16));
        f.close();
        // The damaged store still opens; the damage is only found when the table is read.
        QVERIFY(c.open(path, kPw));
    } else {
        c.close();
    }
    // Within this scope a lock is waited on for at most 100 ms, so the lock case fails soon rather
    // than hanging.
    const LockWait wait(std::chrono::milliseconds(100));
    QVERIFY(c.query(sql::entryListing(table)).isFailure());
    QCOMPARE(int(c.lastFailure()), failure);
    // In the lock case this ends other's exclusive transaction and releases the lock.
    other.rollback();
    // A read that works clears it.
    if (trouble != "closed") {
        // A read that works resets lastFailure to None. In the damage case the user list reads the
        // undamaged management table.
        QVERIFY(!c.query(sql::userList()).isFailure());
        QCOMPARE(int(c.lastFailure()), int(Failure::None));
    }
}

// Damage found by one connection, in one user's table, keeps every connection's changes away
// from the file for the rest of the run; reading goes on, and another file is not concerned.
void TestStore::damageSeenOnceKeepsEveryChangeAway()
{
    const std::string other = freshStore();
    // The first store's directory is moved out of dir_ so the next freshStore does not delete it.
    const auto otherDir = std::move(dir_);
    const std::string path = freshStore();
    Connection alice, bob;
    QVERIFY(alice.open(path, kPw));
    for (const char* user : {"alice", "bob"}) {
        // Both tables are made through alice's connection, with 100 entries each. bob opens only
        // after that.
        QVERIFY(alice.execute(sql::entryTableCreate(user)).ok);
        for (int i = 1; i <= 100; ++i)
            QVERIFY(alice.execute(sql::entryInsert(user, std::to_string(i), "user", "pw", std::string(40, 'n'))).ok);
    }
    QVERIFY(bob.open(path, kPw));
    const int page = alice.query("select rootpage from sqlite_master where name='alice'").read(1).number;
    alice.close();
    {
        QFile f(q(path));
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(qint64(page - 1) * 1024 + 512));
        QCOMPARE(f.write(QByteArray(16, 'Z')), qint64(16));
    }
    QVERIFY(alice.open(path, kPw));
    // Opening the damaged file does not mark it; damage becomes known only once a read finds it.
    QVERIFY(!damageKnown(path));
    Connection early;
    QVERIFY(early.open(path, kPw));
    // early opens a transaction and inserts before the damage is known.
    QVERIFY(early.begin());
    QVERIFY(early.execute(sql::entryInsert("bob", "500", "u", "p", "n")).ok);
    // alice's read of her damaged table fails as Damaged, and from then on the path counts as
    // damaged.
    QVERIFY(alice.query(sql::entryListing("alice")).isFailure());
    QCOMPARE(int(alice.lastFailure()), int(Failure::Damaged));
    QVERIFY(damageKnown(path));
    QFile f(q(path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The bytes are taken now, to show that nothing after this point writes to the file.
    const QByteArray before = f.readAll();

    Connection later;
    QVERIFY(later.open(path, kPw));
    // bob, opened before the damage, and later, opened after it, can both still read bob's table.
    // Every insert and every begin is refused as Damaged.
    for (Connection* c : {&bob, &later}) {
        QVERIFY(!c->query(sql::entryListing("bob")).isFailure());
        const ExecResult r = c->execute(sql::entryInsert("bob", "101", "u", "p", "n"));
        QVERIFY(!r.ok);
        QCOMPARE(int(c->lastFailure()), int(Failure::Damaged));
        QVERIFY(!c->execute(sql::userInsert("carol", "c", "c")).ok);
        QVERIFY(!c->begin());
        QCOMPARE(int(c->lastFailure()), int(Failure::Damaged));
    }
    // A transaction begun before the damage came to light is not committed either.
    QVERIFY(!early.commit());
    QCOMPARE(int(early.lastFailure()), int(Failure::Damaged));
    QVERIFY(!early.inTransaction());
    QVERIFY(f.seek(0));
    QCOMPARE(f.readAll(), before);
    // bob's table still holds its 100 rows; early's entry 500 never reached the file.
    QCOMPARE(bob.query(sql::entryListing("bob")).rowCount(), std::size_t(100));

    Connection elsewhere;
    // A different store is unaffected: it takes changes and is not marked damaged.
    QVERIFY(elsewhere.open(other, kPw));
    QVERIFY(elsewhere.execute(sql::userInsert("carol", "c", "c")).ok);
    QVERIFY(!damageKnown(other));
}

// A change the disk has no room for says so, and the file stays as it was.
void TestStore::aFullDiskSaysSo()
{
    const std::string path = freshStore();
    QFile copy(q(path));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The store's bytes are read first and written back after the small disk is set up on the
    // folder, so the store lives on that disk.
    const QByteArray store = copy.readAll();
    copy.close();
    const QString folder = dir_->path();
    // When no file system can be mounted, the test is skipped.
    const testsupport::SmallDisk disk(folder);
    if (!disk.mounted())
        QSKIP("no file system can be mounted here");
    {
        QFile f(q(path));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(store) == store.size());
    }
    Connection c;
    QVERIFY(c.open(path, kPw));
    // The table is created while there is still room, so the inserts alone meet the full disk.
    QVERIFY(c.execute(sql::entryTableCreate("alice")).ok);
    {
        // Filled to the last block.
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // Writes 4096-byte blocks until a write or a flush fails, leaving no free block for the
        // store.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    std::size_t stored = 0;
    bool full = false;
    // Inserts entries with 200-character notes, at most 500, until one fails. stored counts those
    // that succeeded.
    for (int i = 1; i <= 500 && !full; ++i) {
        full = !c.execute(sql::entryInsert("alice", std::to_string(i), "user", "pw", std::string(200, 'n'))).ok;
        stored += full ? 0 : 1;
    }
    QVERIFY(full);
    // The failure is reported as Full and does not mark the file as damaged.
    QCOMPARE(int(c.lastFailure()), int(Failure::Full));
    QVERIFY(!damageKnown(path));
    // Nothing half made; with room again, changes go on.
    c.close();
    QVERIFY(QFile::remove(folder + QStringLiteral("/filler")));
    QVERIFY(c.open(path, kPw));
    // Exactly the entries that succeeded are there, so the failing insert left no part of a row.
    QCOMPARE(c.query(sql::entryListing("alice")).rowCount(), stored);
    QVERIFY(c.execute(sql::entryInsert("alice", "1000", "user", "pw", "n")).ok);
    c.close();
}

// The statements of one action share one wait: once it is spent, the next attempt gives up at once.
void TestStore::oneWaitPerAction()
{
    const std::string path = freshStore();
    Connection c, other;
    QVERIFY(c.open(path, kPw));
    QVERIFY(other.open(path, kPw));
    // other holds an exclusive lock throughout, so every begin on c waits and then fails.
    QVERIFY(other.execute("BEGIN EXCLUSIVE").ok);
    int waits = 0;
    // The notifier counts each start of a wait. The previous notifier is kept so it can be
    // restored afterwards.
    const WaitNotifier before = setWaitNotifier([&](bool waiting) { waits += waiting ? 1 : 0; });
    QElapsedTimer clock;
    clock.start();
    {
        // Five begins share one 300 ms budget. If each waited the full budget, the loop would take
        // 1500 ms.
        const LockWait wait(std::chrono::milliseconds(300));
        for (int i = 0; i < 5; ++i) {
            QVERIFY(!c.begin());
            QCOMPARE(int(c.lastFailure()), int(Failure::Busy));
        }
    }
    const qint64 took = clock.elapsed();
    setWaitNotifier(before);
    other.rollback();
    // Under 600 ms in all shows the attempts after the first did not wait again, and the single
    // notification confirms it.
    QVERIFY2(took < 2 * 300, qPrintable(QString::number(took)));
    QCOMPARE(waits, 1);
    // With the lock released, begin works again.
    QVERIFY(c.begin());
    c.rollback();
}

// A second copy of this executable works the same file (see main below).
namespace {

// Exits with 10 if the store cannot be opened. Otherwise it runs the mixed work and reports what
// happened.
int workerMixed(const std::string& path, const std::string& id)
{
    Connection c;
    if (!c.open(path, kPw))
        return 10;
    // Holds this worker's own entry numbers in insertion order. Only its own entries are updated
    // or deleted, so the two workers never change each other's rows.
    std::vector<std::string> mine;  // numbers of my entries
    int failures = 0;
    int serial = 0;
    auto fail = [&](const char* what) {
        ++failures;
        std::fprintf(stderr, "%s: %s\n", what, c.lastError().c_str());
    };
    // Iterations cycle through five actions: two inserts, an update, a delete and a listing. With
    // no failures, each cycle of five nets one entry, so 1000 iterations leave 200 numbers.
    for (int i = 0; i < 1000; ++i) {
        switch (i % 5) {
        case 0:
        case 1: {
            if (!c.begin()) { fail("begin"); break; }
            // The largest ID is read inside the transaction, so the number and the insert belong
            // together, as in addEntry.
            const NextNumber n = nextNumber(readAsText(c.query(sql::nextId("shared")).read("ID")));
            // User names combine the worker ID with a running serial, so every inserted name
            // differs.
            const std::string user = id + "-" + std::to_string(serial++);
            if (c.execute(sql::entryInsert("shared", n.text, user, "p", "")).changes != 1) {
                fail("insert");
                c.rollback();
                break;
            }
            if (!c.commit()) {
                fail("commit");
                c.rollback();
                break;
            }
            mine.push_back(n.text);
            break;
        }
        case 2:
            // Updates the oldest of this worker's entries.
            if (!mine.empty() && c.execute(sql::entryUpdate("shared", id + "-changed", "q", "n", mine.front())).changes != 1)
                fail("update");
            break;
        case 3:
            if (!mine.empty()) {
                // Deletes the newest of this worker's entries, and drops it from the list.
                if (c.execute(sql::entryDelete("shared", mine.back())).changes != 1)
                    fail("delete");
                mine.pop_back();
            }
            break;
        case 4: {
            Result r = c.query(sql::entryListing("shared"));
            if (r.isFailure())
                fail("listing");
            break;
        }
        }
        // The reopen after every change.
        if (!c.open(path, kPw))
            fail("reopen");
    }
    // The first line gives the failure count, and each following line one surviving entry number.
    // twoProcesses parses exactly this layout.
    std::printf("%d\n", failures);
    for (const auto& n : mine)
        std::printf("%s\n", n.c_str());
    return failures == 0 ? 0 : 1;
}

int workerCrash(const std::string& path)
{
    Connection c;
    if (!c.open(path, kPw))
        return 10;
    // Twenty entries are committed one at a time. They are what must remain after the kill.
    for (int i = 0; i < 20; ++i)
        if (!addEntry(c, "shared", "committed", "p", ""))
            return 11;
    // Enough uncommitted pages to spill into the file before the kill.
    if (!c.begin())
        return 12;
    // 5000 notes of 900 characters each make several megabytes of uncommitted change, enough to
    // spill into the file before the kill.
    const std::string note(900, 'x');
    for (int i = 0; i < 5000; ++i)
        if (!c.execute(sql::entryInsert("shared", std::to_string(1000 + i), "lost", "p", note)).ok)
            return 13;
    // The flush matters: stdout to a pipe is buffered, and the parent waits for this line before
    // it checks for the journal and kills.
    std::printf("ready\n");
    std::fflush(stdout);
    // Sleeps until killed, so the transaction is never committed or rolled back.
    for (;;)
        QThread::sleep(1);
}

}  // namespace

void TestStore::twoProcesses()
{
    const std::string path = freshStore();
    {
        Connection c;
        QVERIFY(c.open(path, kPw));
        QVERIFY(c.execute(sql::entryTableCreate("shared")).ok);
    }
    // Both workers run this same executable. The environment makes main run the mixed worker
    // instead of the tests.
    QProcess workers[2];
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("STORE_TEST_WORKER", "mixed");
        env.insert("STORE_TEST_FILE", q(path));
        // Worker IDs w0 and w1 keep the user names of the two workers apart.
        env.insert("STORE_TEST_ID", QString("w%1").arg(i));
        workers[i].setProcessEnvironment(env);
        workers[i].start(QCoreApplication::applicationFilePath(), {});
    }
    std::set<std::string> expected;
    for (auto& w : workers) {
        QVERIFY(w.waitForFinished(240000));
        // The first line is the failure count; the rest are the entry numbers the worker still
        // holds.
        const QStringList lines = QString::fromUtf8(w.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const QString errors = QString::fromUtf8(w.readAllStandardError());
        QVERIFY2(!lines.isEmpty(), qPrintable(QString("exit code %1 %2").arg(w.exitCode()).arg(errors)));
        // No spurious failure; the worker names any it saw.
        QVERIFY2(lines.first() == "0", qPrintable(errors));
        QCOMPARE(w.exitCode(), 0);
        // A number reported by both workers would mean one ID was handed out twice.
        for (int k = 1; k < lines.size(); ++k)
            QVERIFY2(expected.insert(s(lines[k])).second, "one number given twice");
    }
    Connection c;
    QVERIFY(c.open(path, kPw));
    std::set<std::string> found;
    for (Result r = c.query(sql::entryListing("shared")); !r.atEnd(); r.moveNext())
        QVERIFY(found.insert(readAsText(r.read(1))).second);
    QCOMPARE(found, expected);
    // The file must pass SQLite's integrity check after the concurrent work.
    QCOMPARE(q(readAsText(c.query("PRAGMA integrity_check").read(1))), QString("ok"));
}

void TestStore::killedMidTransaction()
{
    const std::string path = freshStore();
    {
        Connection c;
        QVERIFY(c.open(path, kPw));
        QVERIFY(c.execute(sql::entryTableCreate("shared")).ok);
    }
    QProcess worker;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("STORE_TEST_WORKER", "crash");
    env.insert("STORE_TEST_FILE", q(path));
    worker.setProcessEnvironment(env);
    worker.start(QCoreApplication::applicationFilePath(), {});
    // Waits for the worker's "ready" line, which comes only after the uncommitted inserts.
    QVERIFY(worker.waitForReadyRead(120000));
    QCOMPARE(worker.readAllStandardOutput(), QByteArray("ready\n"));
    // The -journal file shows the open transaction has a rollback journal on disk when the kill
    // comes.
    QVERIFY(QFile::exists(q(path + "-journal")));
    worker.kill();  // SIGKILL: no chance to clean up
    QVERIFY(worker.waitForFinished(10000));

    Connection c;
    QVERIFY(c.open(path, kPw));
    // Opening after the kill gives a store that passes the integrity check and holds only the 20
    // committed entries.
    QCOMPARE(q(readAsText(c.query("PRAGMA integrity_check").read(1))), QString("ok"));
    QCOMPARE(rowCount(c, "shared"), 20);
    QCOMPARE(c.query("select count(*) from shared where 用户名='committed'").read(1).number, 20);
    QVERIFY(addEntry(c, "shared", "after", "p", ""));
    // After one more entry the largest ID is 21, so none of the numbers from 1000 up survived.
    QCOMPARE(q(readAsText(c.query(sql::nextId("shared")).read("ID"))), QString("21"));
}

int main(int argc, char** argv)
{
    // A worker process skips QTest entirely and returns the worker's own exit code.
    if (const char* worker = std::getenv("STORE_TEST_WORKER")) {
        const std::string path = std::getenv("STORE_TEST_FILE");
        if (std::string(worker) == "mixed")
            return workerMixed(path, std::getenv("STORE_TEST_ID"));
        // Any worker value other than "mixed" runs the crash worker.
        return workerCrash(path);
    }
    // The application object must exist before the tests, which use QProcess and the application
    // file path.
    QCoreApplication app(argc, argv);
    TestStore t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_store.moc"
