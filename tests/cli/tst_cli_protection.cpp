// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli's protect, unprotect, useradd --protected and passwd on a protected book, run as child
// processes; what the stock sqlcipher shell's dump of the store holds afterwards.
#include "accounts/protection.h"
#include "tests/cli/cli_run.h"
#include "tests/support/protection.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using clitest::runCli;
using testsupport::ProgramDir;

namespace {

// alice (protected in some rows, at the least cost so her sign-ins are quick) with two entries;
// bob, plain, beside her.
void fillStore(ProgramDir& dir, bool aliceProtected)
{
    // alice's entries go in first, so ls lists them as 1 alice-mail and 2 alice-bank; the patterns
    // below and the edits made with ID=2 rely on that order.
    dir.addUser("alice", "Alice-Secret-9");
    dir.addEntry("alice", "alice-mail", "Mail-Secret-31", "alice-note");
    dir.addEntry("alice", "alice-bank", "Bank-Secret-52", "");
    dir.addUser("bob", "bob-pw");
    dir.addEntry("bob", "bob-forum", "bob-secret", "bob note");
    // The book is protected only after its entries exist, so protection has to cover rows already
    // in the store. A failing QVERIFY here returns from fillStore only, not from the test that
    // called it.
    if (aliceProtected)
        QVERIFY(testsupport::protectUser(dir, "alice", "Alice-Secret-9"));
}

// Keeps the lines that begin with bob and a tab (his user row) or hold a tab followed by bob- (his
// entry). commands() compares them before and after each run, which shows that a command on alice
// leaves bob's rows exactly as they were.
QStringList bobLines(const QString& dump)
{
    // bob's user row and his entry: a sealed text of alice's may hold "bob" by chance, but never
    // a tab, so it never starts a field with it.
    return dump.split('\n').filter(QRegularExpression(QStringLiteral("^bob\t|\tbob-")));
}

}  // namespace

// Every test builds its own ProgramDir, so no store carries over from one row or test to the next.
// Every slot except scrubbingTheCopies is paired with a _data table.
class TestCliProtection : public QObject {
    Q_OBJECT

private slots:
    // Set once, before any test runs. It covers the sealing done in this process by fillStore and
    // the in-process sign-in in mergeAsksThePassword.
    void initTestCase() { accounts::setSealingCost(accounts::kLeastCost); }
    void commands_data();
    void commands();
    void check_data();
    void check();
    void scrubbingTheCopies();
    void spoiltEntry_data();
    void spoiltEntry();
    void changedOutside_data();
    void changedOutside();
    void mergeAsksThePassword_data();
    void mergeAsksThePassword();
};

// Each row gives the starting state, the command line, and standard input with one answer per
// line. It also gives the expected exit status, a pattern for standard output, and the texts the
// sqlcipher dump must lack or hold afterwards.
void TestCliProtection::commands_data()
{
    QTest::addColumn<bool>("aliceProtected");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");         // a pattern
    QTest::addColumn<QStringList>("absent");  // texts the dump must not hold afterwards
    QTest::addColumn<QStringList>("present");  // texts it must hold
    // Everything of alice's that must vanish from the dump once her book is sealed: her password,
    // both account names, both entry passwords and her one non-empty note.
    const QStringList aliceSecrets{"Alice-Secret-9", "alice-mail", "Mail-Secret-31", "alice-note", "alice-bank",
                                   "Bank-Secret-52"};
    // Only the opening words of each of the three lines are fixed, and .* covers the rest.
    // commands() matches with DotMatchesEverythingOption, so a .* may also run across line ends.
    const QString notice = "^The book of alice is protected now: .*\nOlder copies of the program cannot sign in as "
                           "alice and show only sealed texts\\.\nA forgotten password cannot be recovered: .*\n$";
    // Input is the current password, then the new one twice. Afterwards neither password and no
    // entry field appears in plain text, and the sealed marker does.
    QTest::newRow("protect") << false << QStringList{"protect", "alice"}
                             << QByteArray("Alice-Secret-9\nAlice-New-Pw-1\nAlice-New-Pw-1\n") << 0 << notice
                             << aliceSecrets + QStringList{"Alice-New-Pw-1"} << QStringList{"vorbel-sealed:"};
    // The current password has lain in the file in plain text: it cannot become the book's.
    QTest::newRow("protect, new password is the current one")
        << false << QStringList{"protect", "alice"} << QByteArray("Alice-Secret-9\nAlice-Secret-9\nAlice-Secret-9\n")
        << 1 << "^$" << QStringList{"vorbel-sealed:"} << aliceSecrets;
    // Mismatched confirmation gives status 1 with empty output. The dump still holds every plain
    // text and no sealed marker, so nothing was half protected.
    QTest::newRow("protect, new passwords differ")
        << false << QStringList{"protect", "alice"} << QByteArray("Alice-Secret-9\nAlice-New-Pw-1\nAlice-New-Pw-2\n")
        << 1 << "^$" << QStringList{"vorbel-sealed:"} << aliceSecrets;
    // A wrong current password gives status 2, unlike the 1 given for a refused new password.
    QTest::newRow("protect, wrong password") << false << QStringList{"protect", "alice"} << QByteArray("alice\n") << 2
                                             << "^$" << QStringList{"vorbel-sealed:"} << aliceSecrets;
    // No input is given, so the command must finish without reading a password, with status 0 and
    // the book still sealed.
    QTest::newRow("protect, protected already") << true << QStringList{"protect", "alice"} << QByteArray() << 0
                                                << "^The book of alice is protected already; nothing changed\\.\n$"
                                                << aliceSecrets << QStringList();
    // There is no user carol: status 2, and alice's plain texts remain.
    QTest::newRow("protect, no such user") << false << QStringList{"protect", "carol"} << QByteArray("x\n") << 2 << "^$"
                                           << QStringList() << aliceSecrets;
    // After unprotecting, alice's texts are plain again, and the dump holds neither the sealed
    // marker nor the name management_keys.
    QTest::newRow("unprotect") << true << QStringList{"unprotect", "alice"} << QByteArray("Alice-Secret-9\n") << 0
                               << "^The book of alice is no longer protected: it opens everywhere again.*\n$"
                               << QStringList{"vorbel-sealed:", "management_keys"} << aliceSecrets;
    // A wrong password leaves the book sealed, with status 2.
    QTest::newRow("unprotect, wrong password") << true << QStringList{"unprotect", "alice"} << QByteArray("x\n") << 2
                                               << "^$" << aliceSecrets << QStringList{"vorbel-sealed:"};
    // As for protect on a protected book: no input, status 0, and the dump unchanged.
    QTest::newRow("unprotect, plain book") << false << QStringList{"unprotect", "alice"} << QByteArray() << 0
                                           << "^The book of alice is not protected; nothing changed\\.\n$"
                                           << QStringList{"vorbel-sealed:"} << aliceSecrets;
    // The new user's password is asked twice. The notice is the same three lines with carol's
    // name, and the dump must hold 'carol' in single quotes but not her password.
    QTest::newRow("useradd --protected") << false << QStringList{"useradd", "--protected", "carol"}
                                         << QByteArray("Carol-Pw-77\nCarol-Pw-77\n") << 0
                                         << QString(notice).replace("alice", "carol")
                                         << QStringList{"Carol-Pw-77"} << QStringList{"'carol'"};
    // Input is the old password, then the new one twice. Neither password may show in plain text
    // afterwards; commands() then checks which of them opens the book.
    QTest::newRow("passwd on a protected book") << true << QStringList{"passwd", "alice"}
                                                << QByteArray("Alice-Secret-9\nAlice-New-5\nAlice-New-5\n") << 0 << "^$"
                                                << aliceSecrets + QStringList{"Alice-New-5"} << QStringList();
    // ls prints the id, account and note separated by tabs, one entry per line; alice-bank's empty
    // note leaves a trailing tab.
    QTest::newRow("ls on a protected book") << true << QStringList{"ls", "alice"} << QByteArray("Alice-Secret-9\n") << 0
                                            << "^1\talice-mail\talice-note\n2\talice-bank\t\n$" << aliceSecrets
                                            << QStringList();
}

// Builds a fresh store, dumps it, runs the command as a child process, then checks the status, the
// output and the dump taken afterwards.
void TestCliProtection::commands()
{
    QFETCH(bool, aliceProtected);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, present);
    ProgramDir dir;
    fillStore(dir, aliceProtected);
    // This dump is the reference both for bob's rows and for the rows whose command must change
    // nothing.
    const QString before = testsupport::dump(dir);

    const clitest::Ran ran = runCli(QString::fromStdString(dir.storePath()), args, input);
    QCOMPARE(ran.status, status);
    // On a failure the message carries both streams, so the report shows what the command said.
    QVERIFY2(QRegularExpression(out, QRegularExpression::DotMatchesEverythingOption).match(ran.out).hasMatch(),
             qPrintable(ran.out + ran.err));
    // Any failing status must come with a message on standard error.
    if (status != 0)
        QVERIFY(!ran.err.isEmpty());

    const QString dump = testsupport::dump(dir);
    for (const QString& text : absent)
        QVERIFY2(!dump.contains(text), qPrintable(text));
    for (const QString& text : present)
        QVERIFY2(dump.contains(text), qPrintable(text));
    // bob beside is stored exactly as before.
    QCOMPARE(bobLines(dump), bobLines(before));
    // What a command refused or had nothing to do changed nothing at all.
    if (status != 0 || ran.out.contains("nothing changed"))
        QCOMPARE(dump, before);
    // After a password change the new password opens the book and the old one no longer does.
    if (args.first() == "passwd") {
        // With the old password ls fails with status 2, the status given for a wrong password.
        // With the new password ls lists both entries.
        QCOMPARE(runCli(QString::fromStdString(dir.storePath()), {"ls", "alice"}, "Alice-Secret-9\n").status, 2);
        QCOMPARE(runCli(QString::fromStdString(dir.storePath()), {"ls", "alice"}, "Alice-New-5\n").out,
                 QString("1\talice-mail\talice-note\n2\talice-bank\t\n"));
    }
}

void TestCliProtection::check_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("spoilt");  // one character of one of alice's sealed cells changed
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");  // on standard output when 0, else on standard error
    // Without --user, check cannot open a protected book, so it names the book instead of calling
    // it sound.
    const QString notOpened = "protected books not opened (check --user NAME opens one): alice";
    QTest::newRow("without --user") << QStringList{"check"} << QByteArray() << false << 0 << notOpened;
    QTest::newRow("without --user, a spoilt cell: still not called sound")
        << QStringList{"check"} << QByteArray() << true << 0 << notOpened;
    // 2 users and 3 entries: alice's two entries and bob's one.
    QTest::newRow("--user alice") << QStringList{"check", "--user", "alice"} << QByteArray("Alice-Secret-9\n") << false
                                  << 0 << "sound; 2 users, 3 entries";
    QTest::newRow("--user alice, wrong password") << QStringList{"check", "--user", "alice"} << QByteArray("nope\n")
                                                  << false << 2 << "Wrong password for alice";
    // With the right password check opens the book, meets the spoilt cell and exits with 3.
    QTest::newRow("--user alice, a spoilt cell") << QStringList{"check", "--user", "alice"}
                                                 << QByteArray("Alice-Secret-9\n") << true << 3
                                                 << "user alice: the protected book is damaged";
    // No input is given; for an unknown user check exits with 2.
    QTest::newRow("--user of nobody") << QStringList{"check", "--user", "carol"} << QByteArray() << false << 2
                                      << "No user named carol";
}

// check never calls a protected book sound without having opened it.
void TestCliProtection::check()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(bool, spoilt);
    QFETCH(int, status);
    QFETCH(QString, said);
    ProgramDir dir;
    fillStore(dir, true);
    // Sets the 31st character of entry 2's 口令 cell to B if it was A, and to A otherwise, so
    // exactly one character differs whatever it held. SQL substr counts from 1.
    if (spoilt)
        QVERIFY(dir.exec("update alice set 口令=substr(口令,1,30)||(case substr(口令,31,1) when 'A' then 'B' else 'A' "
                         "end)||substr(口令,32) where ID=2"));
    const clitest::Ran ran = runCli(QString::fromStdString(dir.storePath()), args, input);
    QVERIFY2(ran.status == status, qPrintable(ran.out + ran.err));
    QVERIFY2((status == 0 ? ran.out : ran.err).contains(said), qPrintable(ran.out + ran.err));
    // For check without --user, a status of 0 must never come with the sound line, even when a
    // cell is spoilt and the damage goes unseen.
    if (status == 0 && args.size() == 1)
        QVERIFY2(!ran.out.contains("sound;"), qPrintable(ran.out));
}

// protect counts the copies that still hold the book in plain text; backup --scrub removes the
// user from each, and nothing else.
void TestCliProtection::scrubbingTheCopies()
{
    ProgramDir dir;
    fillStore(dir, false);
    const QString store = QString::fromStdString(dir.storePath());
    // The default backup lands in the backups folder checked below, where the named copy is also
    // written. Both copies hold alice in plain text because protect has not yet run.
    QCOMPARE(runCli(store, {"backup"}).status, 0);
    QCOMPARE(runCli(store, {"backup", dir.file("backups/management-replaced-2026-01-01-000000.mdb")}).status, 0);
    const clitest::Ran protect =
        runCli(store, {"protect", "alice"}, "Alice-Secret-9\nAlice-New-Pw-1\nAlice-New-Pw-1\n");
    QCOMPARE(protect.status, 0);
    // protect counts both copies, 2, and names the scrub command.
    QVERIFY2(protect.out.contains("2 backup copies still hold the book or the old password of alice in plain text; "
                                  "remove them from every copy with: vorbel-cli backup --scrub alice"),
             qPrintable(protect.out));

    const clitest::Ran scrub = runCli(store, {"backup", "--scrub", "alice"});
    QCOMPARE(scrub.status, 0);
    // One "alice removed" per copy, so 2.
    QCOMPARE(scrub.out.count("alice removed"), 2);
    const QStringList copies = QDir(dir.file("backups")).entryList({"*.mdb"}, QDir::Files);
    // Scrubbing works on the copies in place: it adds no file and removes none.
    QCOMPARE(copies.size(), 2);
    for (const QString& copy : copies) {
        const QString path = dir.file("backups/" + copy);
        // bob's book as it was, alice gone, and no free page left in the file.
        QCOMPARE(clitest::dumpStore(path.toStdString()), QString("bob\tbob-pw\n\t1\tbob-forum\tbob-secret\tbob note\n"));
        // The stock shell gets the store's key and two queries. A freelist_count of 0 means the
        // file keeps no free page, and a count of 0 means no table named alice remains.
        QProcess shell;
        shell.start("sqlcipher", {path});
        shell.write(QByteArray("PRAGMA key='") + store::kDatabasePassword
                    + "';\nPRAGMA freelist_count;\nselect count(*) from sqlite_master "
                      "where name='alice';\n");
        // Closing standard input lets the shell reach the end of its input and exit, so
        // waitForFinished can return.
        shell.closeWriteChannel();
        QVERIFY(shell.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Only the last two lines are checked: the answers to the two queries, in order. Anything
        // printed earlier is ignored.
        QVERIFY2(lines.size() >= 2 && lines.mid(lines.size() - 2) == QStringList({"0", "0"}), qPrintable(lines.join('|')));
    }
    // The store itself is untouched by the scrub; the copies now say nothing to protect.
    QCOMPARE(runCli(store, {"ls", "alice"}, "Alice-New-Pw-1\n").status, 0);
    // A second scrub finds nothing to remove, and its message names the backups folder.
    QCOMPARE(runCli(store, {"backup", "--scrub", "alice"}).out, QString("No copy in %1 holds alice\n").arg(dir.file("backups")));
}

void TestCliProtection::spoiltEntry_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // a pattern
    QTest::addColumn<QString>("err");  // contained
    const QString named = "Entry 2 of alice's protected book is damaged: its sealed texts do not open";
    // ls prints entry 1, exits with 3 and names entry 2 on standard error.
    QTest::newRow("ls lists the others, then names it") << QStringList{"ls", "alice"} << 3
                                                        << "^1\talice-mail\talice-note\n$" << named;
    // Showing the undamaged entry succeeds but still warns about entry 2.
    QTest::newRow("show of another entry") << QStringList{"show", "alice", "1"} << 0 << "alice-mail" << named;
    // Without --salvage, unprotect exits with 3, and spoiltEntry() checks that the dump is
    // unchanged.
    QTest::newRow("unprotect changes nothing") << QStringList{"unprotect", "alice"} << 3 << "^$"
                                               << "The protected book of alice is damaged";
    // With --salvage, entry 2 is dropped, the rest is unprotected, and the loss is reported on
    // standard error with status 0.
    QTest::newRow("unprotect --salvage keeps what opens")
        << QStringList{"unprotect", "--salvage", "alice"} << 0 << "no longer protected"
        << "Entry 2 of alice's book did not open and is gone";
}

void TestCliProtection::spoiltEntry()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    ProgramDir dir;
    fillStore(dir, true);
    QVERIFY(dir.exec("update alice set 口令=substr(口令,1,30)||(case substr(口令,31,1) when 'A' then 'B' else 'A' "
                     "end)||substr(口令,32) where ID=2"));
    const QString before = testsupport::dump(dir);
    const clitest::Ran ran = runCli(QString::fromStdString(dir.storePath()), args, "Alice-Secret-9\n");
    QVERIFY2(ran.status == status, qPrintable(ran.out + ran.err));
    QVERIFY2(QRegularExpression(out).match(ran.out).hasMatch(), qPrintable(ran.out));
    QVERIFY2(ran.err.contains(err), qPrintable(ran.err));
    // A failing status must leave the dump exactly as it was.
    if (status != 0)
        QCOMPARE(testsupport::dump(dir), before);
    // After salvaging, the same password still opens alice's book, and only entry 1 is left.
    if (args.contains("--salvage"))
        QCOMPARE(runCli(QString::fromStdString(dir.storePath()), {"ls", "alice"}, "Alice-Secret-9\n").out,
                 QString("1\talice-mail\talice-note\n"));
}

void TestCliProtection::changedOutside_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // a pattern
    const QString one = "^1\talice-mail\talice-note\n$";
    // The SQL runs directly on the store, outside the program. With ID 2 deleted, ls lists entry 1
    // and exits with 3.
    QTest::newRow("ls, a row removed") << "delete from alice where ID=2" << QStringList{"ls", "alice"} << 3 << one;
    // The copied row gives two rows with ID 2; ls still lists each entry once and exits with 3.
    // The \\t escapes in this regex match tabs just as the literal tabs elsewhere do.
    QTest::newRow("ls, a row doubled") << "insert into alice select * from alice where ID=2"
                                       << QStringList{"ls", "alice"} << 3
                                       << "^1\\talice-mail\\talice-note\\n2\\talice-bank\\t\\n$";
    // Entry 1 still shows with status 0 while entry 2 is missing.
    QTest::newRow("show of another entry") << "delete from alice where ID=2" << QStringList{"show", "alice", "1"} << 0
                                           << "alice-mail";
}

// Entries removed or doubled behind the program's back: what checks out is listed, the others
// named, and the status tells it.
void TestCliProtection::changedOutside()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    ProgramDir dir;
    fillStore(dir, true);
    QVERIFY(dir.exec(sql));
    const clitest::Ran ran = runCli(QString::fromStdString(dir.storePath()), args, "Alice-Secret-9\n");
    QVERIFY2(ran.status == status, qPrintable(ran.out + ran.err));
    QVERIFY2(QRegularExpression(out).match(ran.out).hasMatch(), qPrintable(ran.out));
    // Every row expects the same warning naming entry 2, whether it was removed or doubled.
    QVERIFY2(ran.err.contains("Entry 2 of alice's protected book was changed outside the program"), qPrintable(ran.err));
}

void TestCliProtection::mergeAsksThePassword_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("merged");
    QTest::addColumn<QString>("err");  // contained
    QTest::newRow("the password given") << QByteArray("Alice-Secret-9\n") << true << "";
    QTest::newRow("a wrong password") << QByteArray("nope\n") << false << "Wrong password for alice";
    // Empty input gives no password to try, so alice's book is left as it is here and standard
    // error says it differs.
    QTest::newRow("none given") << QByteArray() << false << "differs in";
}

// merge FILE: a protected book that differs under the same data key merges once its owner's
// password is given; otherwise it is left as it is here, and said so.
void TestCliProtection::mergeAsksThePassword()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, merged);
    QFETCH(QString, err);
    ProgramDir dir;
    fillStore(dir, true);
    // A second program folder, given false, receives a byte copy of the first store, so both books
    // share one data key.
    ProgramDir other(false);
    other.writeFile("management.mdb", dir.readFile("management.mdb"));
    {
        // In this process the copy gets an extra entry: sign in, add, sign out. The scope ends the
        // connection before merge runs.
        store::Connection c;
        QVERIFY(c.open(other.storePath(), store::kDatabasePassword));
        QCOMPARE(accounts::checkSignIn(c, "alice", "Alice-Secret-9"), accounts::Outcome::Done);
        QCOMPARE(accounts::addEntry(c, "alice", "from-other", "Other-Secret-7", "").outcome, accounts::Outcome::Done);
        accounts::signOut();
    }
    const QString store = QString::fromStdString(dir.storePath());
    const clitest::Ran ran = runCli(store, {"merge", QString::fromStdString(other.storePath())}, input);
    // merge exits with 0 in every row, even when alice's book is left unmerged.
    QVERIFY2(ran.status == 0, qPrintable(ran.out + ran.err));
    // The first row's err is empty, and QString::contains of an empty string is always true.
    QVERIFY2(ran.err.contains(err), qPrintable(ran.err));
    const clitest::Ran ls = runCli(store, {"ls", "alice"}, "Alice-Secret-9\n");
    QCOMPARE(ls.status, 0);
    QCOMPARE(ls.out.contains("from-other"), merged);
    // Merged or not, the new entry's password never lands in the store in plain text.
    QVERIFY(!testsupport::dump(dir).contains("Other-Secret-7"));
}

QTEST_MAIN(TestCliProtection)
#include "tst_cli_protection.moc"
