// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli's commands, each run as a child process on a small store: exit status, standard
// output, standard error and what the store holds afterwards.
#include "tests/cli/cli_run.h"
#include "tests/support/program_dir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using clitest::dumpStore;
using clitest::runCli;

namespace {

// alice: four entries, one of them with a tab and a line feed; bob: one; 张三: none.
const QString kBase = QStringLiteral(
    "alice\tpw-a\n"
    "\t1\tmail\tm-pw\twork\n"
    "\t2\tbank\tb-pw\t\n"
    "\t3\tshop\ts-pw\twork\n"
    "\t4\ta\tb\tx\tl1\nl2\n"
    "bob\tpw-b\n"
    "\t1\tforum\tf-pw\t\n"
    "张三\t密码\n");

void fillStore(testsupport::ProgramDir& dir)
{
    // Each entry gets the next number in the order it is added here, so the ids 1 to 4 that kBase
    // lists depend on this order; commands() compares the two before each row, so a change here
    // must be mirrored in kBase.
    dir.addUser(QStringLiteral("alice"), QStringLiteral("pw-a"));
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("mail"), QStringLiteral("m-pw"), QStringLiteral("work"));
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("bank"), QStringLiteral("b-pw"), QString());
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("shop"), QStringLiteral("s-pw"), QStringLiteral("work"));
    // The account holds a real tab and the note a real line feed: the dump shows them raw, while
    // `ls` and `search` print them escaped as `\t` and `\n`, as the ls rows expect.
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("a\tb"), QStringLiteral("x"), QStringLiteral("l1\nl2"));
    dir.addUser(QStringLiteral("bob"), QStringLiteral("pw-b"));
    dir.addEntry(QStringLiteral("bob"), QStringLiteral("forum"), QStringLiteral("f-pw"), QString());
    // A user with a non-ASCII name and password and no entries, used by the empty `ls` row and by
    // the completion of `张`.
    dir.addUser(QStringLiteral("张三"), QStringLiteral("密码"));
}

// Works on a copy, so kBase itself never changes. QString::replace changes every occurrence, so
// each `from` passed in is a whole line that appears once in kBase; for example
// `replaced("\t2\tbank\tb-pw\t\n", "")` drops only bank.
QString replaced(const QString& from, const QString& to)
{
    return QString(kBase).replace(from, to);
}

// Alice's entries end just before bob's header line, so the new line is put in front of it, as her
// last entry; for example `"\t5\tnew\tnp\tn\n"` lands after entry 4.
QString withAliceEntry(const QString& line)
{
    return replaced(QStringLiteral("bob\tpw-b\n"), line + QStringLiteral("bob\tpw-b\n"));
}

// Expected output: "" nothing; JSON compared as JSON; a pattern when it starts with ^; else exact.
void compareText(const QString& actual, const QString& expected)
{
    // The actual text is parsed and written out again in compact form, so an expected JSON string
    // must itself be compact and list each object's keys in sorted order, as QJsonObject keeps
    // them; `account`, `id`, `note`, `password` in the rows follow that order.
    if (expected.startsWith(QLatin1Char('[')) || expected.startsWith(QLatin1Char('{'))) {
        QJsonParseError e;
        const QJsonDocument got = QJsonDocument::fromJson(actual.toUtf8(), &e);
        // A parse failure prints the whole actual output as the message.
        QVERIFY2(e.error == QJsonParseError::NoError, qPrintable(actual));
        QCOMPARE(QString::fromUtf8(got.toJson(QJsonDocument::Compact)), expected);
    } else if (expected.startsWith(QLatin1Char('^'))) {
        // The whole expected string, including its `^`, is the pattern. Patterns without a closing
        // `$`, such as `"^Wrong password"`, check only how the text begins.
        QVERIFY2(QRegularExpression(expected).match(actual).hasMatch(), qPrintable(actual));
    } else {
        // An empty expected string lands here too, so it demands that nothing at all was written.
        QCOMPARE(actual, expected);
    }
}

}  // namespace

// Data-driven Qt Test slots: each `_data` slot fills a table whose rows its partner slot runs once
// each, fetching the columns by name.
class TestCli : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the arguments, the bytes fed on standard input, a kind of store trouble, the
    // exit status, and what standard output, standard error and the store must hold. In these
    // rows, status 1 is a refused request, 2 is a wrong password or a missing user or entry, and 3
    // is trouble with the store itself.
    void commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("trouble");  // busy, damage, wrong kind, missing
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");    // a pattern; "" for nothing
        // Besides the empty string, "(damaged)" skips the dump and "(missing)" demands that the
        // store file is gone; any other value goes through compareText, so it may be a pattern.
        QTest::addColumn<QString>("after");  // the store afterwards; "" for as before

        // Alice's sign-in password, with the line feed that ends the line read from standard
        // input.
        const QByteArray a = "pw-a\n";
        // A null string, used for "no trouble", "nothing on standard error" and "store as before".
        const QString none;
        const QString eightDigits = QStringLiteral("^[0-9]{8}\n$");

        QTest::newRow("users, administration window's order") << QStringList{"users"} << QByteArray() << none << 0
                                                               << "alice\nbob\n张三\n" << none << none;
        // Without --json the columns are number, account and note; the password is left out.
        QTest::newRow("ls") << QStringList{"ls", "alice"} << a << none << 0
                            << "1\tmail\twork\n2\tbank\t\n3\tshop\twork\n4\ta\\tb\tl1\\nl2\n" << none << none;
        QTest::newRow("ls --json") << QStringList{"ls", "alice", "--json"} << a << none << 0
                                   << R"([{"account":"mail","id":1,"note":"work"},{"account":"bank","id":2,"note":""},)"
                                      R"({"account":"shop","id":3,"note":"work"},{"account":"a\tb","id":4,"note":"l1\nl2"}])"
                                   << none << none;
        // A user without entries gives empty output and success, not an error.
        QTest::newRow("ls, user without entries") << QStringList{"ls", "张三"} << QByteArray("密码\n") << none << 0 << ""
                                                  << none << none;
        QTest::newRow("ls, wrong password") << QStringList{"ls", "alice"} << QByteArray("pw-b\n") << none << 2 << ""
                                            << "^Wrong password for alice\n$" << none;
        QTest::newRow("ls, no such user") << QStringList{"ls", "carol"} << a << none << 2 << "" << "^No user named carol\n$"
                                          << none;
        // With nothing on standard input the status is 1, not the 2 of a wrong password.
        QTest::newRow("ls, no password on input") << QStringList{"ls", "alice"} << QByteArray() << none << 1 << ""
                                                  << "^No password given for alice\n$" << none;
        QTest::newRow("show by number") << QStringList{"show", "alice", "1"} << a << none << 0 << "1\tmail\twork\n" << none
                                        << none;
        QTest::newRow("show by account, with password") << QStringList{"show", "alice", "bank", "--show-password"} << a
                                                        << none << 0 << "2\tbank\t\tb-pw\n" << none << none;
        // ENTRY may also be a note: the argument holds a real line feed, which matches entry 4's
        // note.
        QTest::newRow("show by note, --json") << QStringList{"show", "alice", "l1\nl2", "--json", "--show-password"} << a
                                              << none << 0 << R"({"account":"a\tb","id":4,"note":"l1\nl2","password":"x"})"
                                              << none << none;
        QTest::newRow("show, missing entry") << QStringList{"show", "alice", "99"} << a << none << 2 << ""
                                             << "^No entry 99\n$" << none;
        // An ENTRY that fits more than one entry fails with status 1 and lists the matches, each
        // indented by two spaces.
        QTest::newRow("show, several match") << QStringList{"show", "alice", "work"} << a << none << 1 << ""
                                             << "^“work” names 2 entries.*\n  1\tmail\twork\n  3\tshop\twork\n$" << none;
        // "A" matches mail, bank and a\tb but not shop, so the search ignores case and looks at
        // accounts.
        QTest::newRow("search ignores case") << QStringList{"search", "alice", "A"} << a << none << 0
                                             << "1\tmail\twork\n2\tbank\t\n4\ta\\tb\tl1\\nl2\n" << none << none;
        // Only the notes of entries 1 and 3 hold "work", so matching here comes from the notes.
        QTest::newRow("search in notes") << QStringList{"search", "alice", "WORK"} << a << none << 0
                                         << "1\tmail\twork\n3\tshop\twork\n" << none << none;

        // Standard input holds the sign-in password, then the new password twice. The new entry's
        // number, 5, is the only thing written to standard output.
        QTest::newRow("add") << QStringList{"add", "alice", "--account", "new", "--note", "n"} << QByteArray("pw-a\nnp\nnp\n")
                             << none << 0 << "5\n" << none << withAliceEntry("\t5\tnew\tnp\tn\n");
        // The expected dump is escaped as a literal first, and only then is the placeholder PW
        // swapped for a character class. Escaping leaves the letters PW as they are, so the swap
        // still finds them; in the result, `\t5\tg\t` is followed by `[A-Za-z0-9]{12}`.
        QTest::newRow("add --generate LEN") << QStringList{"add", "alice", "--generate", "12", "--account", "g"} << a << none
                                            << 0 << "^5\n[A-Za-z0-9]{12}\n$" << none
                                            << QLatin1Char('^') + QRegularExpression::escape(withAliceEntry("\t5\tg\tPW\t\n"))
                                                                      .replace("PW", "[A-Za-z0-9]{12}")
                                                   + QLatin1Char('$');
        // Given last, with no length after it, --generate makes 20 characters, the same as the
        // plain generate command.
        QTest::newRow("add --generate") << QStringList{"add", "alice", "--account", "g", "--generate"} << a << none << 0
                                        << "^5\n[A-Za-z0-9]{20}\n$" << none
                                        << QLatin1Char('^') + QRegularExpression::escape(withAliceEntry("\t5\tg\tPW\t\n"))
                                                                  .replace("PW", "[A-Za-z0-9]{20}")
                                               + QLatin1Char('$');
        // When the confirmation differs, the status is 1 and the store is left as it was.
        QTest::newRow("add, passwords differ") << QStringList{"add", "alice", "--account", "new"}
                                               << QByteArray("pw-a\nx\ny\n") << none << 1 << "" << "^The two passwords differ" << none;
        QTest::newRow("add, empty account") << QStringList{"add", "alice", "--account", ""} << QByteArray("pw-a\nx\nx\n")
                                            << none << 1 << "" << "^An entry needs an account" << none;
        QTest::newRow("add, empty password") << QStringList{"add", "alice", "--account", "new"} << QByteArray("pw-a\n\n\n")
                                             << none << 1 << "" << "^The password must not be empty\n$" << none;
        // A wrong sign-in password gives status 2, and nothing else on the input is used.
        QTest::newRow("add, wrong password") << QStringList{"add", "alice", "--account", "new"}
                                             << QByteArray("bad\nx\nx\n") << none << 2 << "" << "^Wrong password" << none;

        // An entry named by its account; only its note changes.
        QTest::newRow("edit a note") << QStringList{"edit", "alice", "shop", "--note", "home"} << a << none << 0 << ""
                                     << none << replaced("\t3\tshop\ts-pw\twork\n", "\t3\tshop\ts-pw\thome\n");
        // --password reads the new password twice after the sign-in password.
        QTest::newRow("edit the password") << QStringList{"edit", "alice", "2", "--password"}
                                           << QByteArray("pw-a\nnew\nnew\n") << none << 0 << "" << none
                                           << replaced("\t2\tbank\tb-pw\t\n", "\t2\tbank\tnew\t\n");
        // Changing two things at once: the generated password is printed, and both the password
        // and the account change while the note stays.
        QTest::newRow("edit, generated password") << QStringList{"edit", "alice", "1", "--generate", "8", "--account", "m2"}
                                                  << a << none << 0 << "^[A-Za-z0-9]{8}\n$" << none
                                                  << QLatin1Char('^') + QRegularExpression::escape(replaced("\t1\tmail\tm-pw\twork\n", "\t1\tm2\tPW\twork\n"))
                                                                            .replace("PW", "[A-Za-z0-9]{8}")
                                                         + QLatin1Char('$');
        // An entry named with no field to change is refused with status 1.
        QTest::newRow("edit, nothing named") << QStringList{"edit", "alice", "1"} << a << none << 1 << ""
                                             << "^Nothing to change" << none;
        QTest::newRow("edit, several match") << QStringList{"edit", "alice", "work", "--note", "x"} << a << none << 1 << ""
                                             << "^“work” names 2 entries" << none;
        QTest::newRow("edit, missing entry") << QStringList{"edit", "alice", "9", "--note", "x"} << a << none << 2 << ""
                                             << "^No entry 9\n$" << none;

        // --yes skips the question, so standard input holds only the password.
        QTest::newRow("rm --yes") << QStringList{"rm", "alice", "2", "--yes"} << a << none << 0 << "" << none
                                  << replaced("\t2\tbank\tb-pw\t\n", "");
        // The answer is read from the line after the password.
        QTest::newRow("rm, answered y") << QStringList{"rm", "alice", "mail"} << QByteArray("pw-a\ny\n") << none << 0 << ""
                                        << none << replaced("\t1\tmail\tm-pw\twork\n", "");
        // Any answer other than y in these rows keeps the entry, with status 1.
        QTest::newRow("rm, answered n") << QStringList{"rm", "alice", "mail"} << QByteArray("pw-a\nn\n") << none << 1 << ""
                                        << "^Entry 1 not deleted\n$" << none;
        QTest::newRow("rm, missing entry") << QStringList{"rm", "alice", "99", "--yes"} << a << none << 2 << ""
                                           << "^No entry 99\n$" << none;

        // useradd reads no sign-in password, only the new user's password twice; the new user
        // comes last in the dump.
        QTest::newRow("useradd") << QStringList{"useradd", "carol"} << QByteArray("c-pw\nc-pw\n") << none << 0 << "" << none
                                 << kBase + "carol\tc-pw\n";
        // "Alice" is refused because alice exists, so the check on names ignores case.
        QTest::newRow("useradd, name taken") << QStringList{"useradd", "Alice"} << QByteArray("x\nx\n") << none << 1 << ""
                                             << "^A user named Alice exists already\n$" << none;
        // A name that starts with a digit is refused.
        QTest::newRow("useradd, name refused") << QStringList{"useradd", "1abc"} << QByteArray("x\nx\n") << none << 1 << ""
                                               << "^A user name takes letters" << none;
        // With the next row, this puts the limit between eight and nine of these characters. A
        // change to how the bytes are counted must keep both rows passing.
        QTest::newRow("useradd, password past 16 bytes") << QStringList{"useradd", "carol"}
                                                         << QByteArray("一二三四五六七八九\n一二三四五六七八九\n") << none << 1
                                                         << "" << "^A sign-in password takes at most 16 bytes" << none;
        QTest::newRow("useradd, 16 bytes of Chinese") << QStringList{"useradd", "carol"}
                                                      << QByteArray("一二三四五六七八\n一二三四五六七八\n") << none << 0 << ""
                                                      << none << kBase + "carol\t一二三四五六七八\n";
        QTest::newRow("useradd, passwords differ") << QStringList{"useradd", "carol"} << QByteArray("x\ny\n") << none << 1
                                                   << "" << "^The two passwords differ" << none;
        // The old password, then the new one twice.
        QTest::newRow("passwd") << QStringList{"passwd", "bob"} << QByteArray("pw-b\nnew-b\nnew-b\n") << none << 0 << ""
                                << none << replaced("bob\tpw-b\n", "bob\tnew-b\n");
        QTest::newRow("passwd, wrong password") << QStringList{"passwd", "bob"} << QByteArray("pw-a\nn\nn\n") << none << 2
                                                << "" << "^Wrong password for bob\n$" << none;

        // The offscreen platform's clipboard is the process's own, which nobody could paste from
        // (tst_cli_parts checks what the helper holds; clipWithoutADesktop the rest).
        QTest::newRow("clip, offscreen: no clipboard, no success") << QStringList{"clip", "alice", "bank", "1"} << a << none << 1 << ""
                                                    << "^No desktop to hold the clipboard \\(the platform offscreen has none\\)\n$" << none;
        // --field takes only the three names in the message.
        QTest::newRow("clip, unknown field") << QStringList{"clip", "alice", "1", "--field", "pin"} << a << none << 1 << ""
                                             << "^--field is account, password or note\n$" << none;
        QTest::newRow("clip, missing entry") << QStringList{"clip", "alice", "7"} << a << none << 2 << "" << "^No entry 7\n$"
                                             << none;

        // By default a password is 20 letters and digits.
        QTest::newRow("generate") << QStringList{"generate"} << QByteArray() << none << 0 << "^[A-Za-z0-9]{20}\n$" << none
                                  << none;
        // -L sets the length and -n limits the characters to digits.
        QTest::newRow("generate digits") << QStringList{"generate", "-L", "8", "-n"} << QByteArray() << none << 0 << eightDigits
                                         << none << none;
        // One character cannot hold both a lower-case letter and a digit, so --every-group is
        // refused.
        QTest::newRow("generate, every group too short")
            << QStringList{"generate", "-L", "1", "-l", "-n", "--every-group"} << QByteArray() << none << 1 << ""
            << "^--every-group needs" << none;
        // Unknown commands are reported in the program's own words, with curly quotes.
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray() << none << 1 << ""
                                         << "^Unknown command “frobnicate”" << none;
        // Unknown options get Qt's parser message, with its straight quotes.
        QTest::newRow("unknown option") << QStringList{"ls", "alice", "--colour"} << a << none << 1 << ""
                                        << "^Unknown option 'colour'" << none;
        QTest::newRow("missing argument") << QStringList{"show", "alice"} << a << none << 1 << "" << "^Missing ENTRY" << none;

        // commands() keeps an exclusive transaction open on a second connection for the whole run,
        // so the store cannot be used and the status is 3.
        QTest::newRow("busy: ls") << QStringList{"ls", "alice"} << a << "busy" << 3 << ""
                                  << "^The store is in use by another program; try again later\n$" << none;
        QTest::newRow("busy: add") << QStringList{"add", "alice", "--account", "n"} << QByteArray("pw-a\nx\nx\n") << "busy"
                                   << 3 << "" << "^The store is in use" << none;
        // The message names the store file. The store is not dumped afterwards, because the table
        // is damaged.
        QTest::newRow("damaged: ls") << QStringList{"ls", "alice"} << a << "damage" << 3 << ""
                                     << "^The store is damaged: .*management.mdb; replace it with a backed-up copy\n$"
                                     << "(damaged)";
        // commands() rebuilds alice's table with an integer where the account text belongs.
        QTest::newRow("a number where text belongs") << QStringList{"ls", "alice"} << a << "wrong kind" << 3 << ""
                                                     << "^The store holds a value of a kind its tables never hold" << "(damaged)";
        // The file is removed after it is filled, so `users`, which needs no password, still meets
        // a missing store.
        QTest::newRow("missing store") << QStringList{"users"} << QByteArray() << "missing" << 3 << ""
                                       << "^No store at .*management.mdb\n$" << "(missing)";
    }

    // Each row gets a fresh folder and store. The fixture is compared with kBase before the
    // command runs, so a mismatch there points at fillStore or dumpStore, not at the command.
    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, trouble);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, after);

        testsupport::ProgramDir dir;
        fillStore(dir);
        QCOMPARE(dumpStore(dir.storePath()), kBase);
        const QString path = QString::fromStdString(dir.storePath());
        // The second connection is opened only for the busy rows. The rollback after runCli ends
        // its transaction before the store is dumped below.
        store::Connection other;
        if (trouble == "busy") {
            QVERIFY(other.open(dir.storePath(), store::kDatabasePassword));
            // The transaction stays open while the child runs, which is what makes the child see a
            // busy store.
            QVERIFY(other.execute("BEGIN EXCLUSIVE").ok);
        } else if (trouble == "damage") {
            QVERIFY(dir.damageTable(QStringLiteral("alice")));
        } else if (trouble == "wrong kind") {
            QVERIFY(dir.exec(QStringLiteral("drop table alice")));
            // The second column is declared INT, so the insert below can put the number 5 where
            // text is expected.
            QVERIFY(dir.exec(QStringLiteral("create table alice (ID INT, 用户名 INT, 口令 TEXT, 备注 NOTE)")));
            QVERIFY(dir.exec(QStringLiteral("insert into alice values (1, 5, 'x', 'y')")));
        } else if (trouble == "missing") {
            // The store is removed only after fillStore has made it, so the folder itself still
            // exists.
            QVERIFY(QFile::remove(path));
        }

        const clitest::Ran r = runCli(path, args, input);
        other.rollback();
        // A crash is checked first, so it shows as a crash and not as a wrong status.
        QVERIFY(!r.crashed);
        QCOMPARE(r.status, status);
        compareText(r.out, out);
        // With no expected message, standard error must be exactly empty.
        if (err.isEmpty())
            QCOMPARE(r.err, QString());
        else
            compareText(r.err, err);
        // "(damaged)": the store is not what the fixture wrote, and is left unread.
        if (after == "(missing)")
            QVERIFY(!QFile::exists(path));
        else if (after != "(damaged)")
            compareText(dumpStore(dir.storePath()), after.isEmpty() ? kBase : after);
    }

    // Messages follow the locale; the Chinese ones are the windows' own where the windows have one.
    void speaksTheLocale_data()
    {
        // Each row sets the child's locale and expects one exact message on standard error.
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("err");
        QTest::newRow("Chinese, wrong password") << "zh_CN.UTF-8" << QStringList{"ls", "alice"} << QByteArray("bad\n")
                                                 << "您输入的口令错误！（alice）\n";
        QTest::newRow("Chinese, passwords differ") << "zh_CN.UTF-8" << QStringList{"useradd", "carol"}
                                                   << QByteArray("x\ny\n") << "您二次口令不一致，请重新输入\n";
        // A zh_TW locale also gets the Chinese messages.
        QTest::newRow("Chinese, Taiwan") << "zh_TW.UTF-8" << QStringList{"ls", "carol"} << QByteArray("x\n")
                                         << "此用户没有创建：carol\n";
        // Locales without their own messages fall back to English.
        QTest::newRow("German gets English") << "de_DE.UTF-8" << QStringList{"ls", "carol"} << QByteArray("x\n")
                                             << "No user named carol\n";
    }

    void speaksTheLocale()
    {
        QFETCH(QString, lang);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, err);
        testsupport::ProgramDir dir;
        fillStore(dir);
        const clitest::Ran r = runCli(QString::fromStdString(dir.storePath()), args, input, lang);
        // Only standard error is compared here; the status is checked by commands().
        QCOMPARE(r.err, err);
    }

    // Under zh_* every command's help is Chinese: each line that explains something holds Chinese
    // text; and Qt's own parser errors are Chinese too.
    void chineseHelpOfEveryCommand()
    {
        // Every command must answer --help with status 0; the list must grow with the program.
        const QStringList commands{"users", "ls", "show", "search", "add", "edit", "rm", "clip", "generate", "useradd",
                                   "passwd", "backup", "restore", "check", "import", "export", "protect", "unprotect"};
        // The CJK Unified Ideographs block: a line passes if it holds at least one such character.
        static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
        for (const QString& command : commands) {
            // No store is given, so help must come out without opening one.
            const clitest::Ran r = runCli(QString(), {command, "--help"}, {}, "zh_CN.UTF-8");
            QCOMPARE(r.status, 0);
            QVERIFY2(!r.out.contains("[["), qPrintable(r.out));
            for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                // An option's or argument's name alone on its line has its words on the next.
                const QString words = line.trimmed().section(QStringLiteral("  "), -1).trimmed();
                // Skipped lines: those that are only an option's name, and those equal to their
                // upper-case form, such as an argument name like ENTRY.
                if (words.startsWith(QLatin1Char('-')) || words == words.toUpper()) continue;
                QVERIFY2(words.contains(chinese), qPrintable(command + ": " + line));
            }
        }
        // Qt's own parser message for an unknown option is translated as well, and the status
        // stays 1.
        const clitest::Ran wrong = runCli(QString(), {"ls", "alice", "--x"}, {}, "zh_CN.UTF-8");
        QCOMPARE(wrong.status, 1);
        QVERIFY2(wrong.err.startsWith("未知选项“x”"), qPrintable(wrong.err));
    }

    // The completion, sourced in bash, completes a command, an option and a user name (from
    // `vorbel-cli users` on the store named on the line).
    void bashCompletion_data()
    {
        // In these lines, STORE becomes the fixture's store path and vorbel-cli becomes the built
        // program, before bash sees them.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("command") << "vorbel-cli ba" << "backup";
        QTest::newRow("options of import") << "vorbel-cli import alice x.csv --in" << "--include-cards";
        // The user names come from running `users` on the store given with --store, so the
        // fixture's names are offered.
        QTest::newRow("user name") << "vorbel-cli --store STORE ls a" << "alice";
        QTest::newRow("Chinese user name") << "vorbel-cli --store STORE show 张" << "张三";
        QTest::newRow("format") << "vorbel-cli export alice --format keep" << "keepass-xml";
    }

    void bashCompletion()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        testsupport::ProgramDir dir;
        fillStore(dir);
        line.replace("STORE", QString::fromStdString(dir.storePath()));
        // Only the word on the line changes; the completion function is still `_vorbel_cli`.
        line.replace("vorbel-cli", qEnvironmentVariable("VORBEL_BUILD_DIR") + "/vorbel-cli");
        // With `bash -c`, the word after the script is `$0`, so `$1` is the completion file and
        // `$2` the line. The line is split on whitespace; a trailing space adds an empty word, so
        // a new word is being completed. `COMP_CWORD` points at the last word, and each reply is
        // printed on its own line.
        const QString script = QStringLiteral(
            "source \"$1\"; COMP_LINE=\"$2\"; read -ra COMP_WORDS <<<\"$2\"; "
            "[[ $2 == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
            "_vorbel_cli; printf '%s\\n' \"${COMPREPLY[@]}\"");
        QProcess bash;
        bash.start("bash", {"-c", script, "bash", qEnvironmentVariable("VORBEL_SOURCE_DIR") + "/packaging/vorbel-cli.bash-completion", line});
        QVERIFY(bash.waitForFinished(30000));
        // Once trimmed, the output must be exactly one candidate, so a line that offers two fails.
        QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).trimmed(), expected);
    }

    // The zsh one, sourced with the completion system's two words stood in for (compadd offers
    // what fits the word under way, _files says where files would be offered), does the same.
    void zshCompletion_data()
    {
        // The bash rows are reused, plus two that only the zsh script is checked for.
        bashCompletion_data();
        // The trailing space leaves an empty word under way, and `_files` prints the marker
        // "(files)".
        QTest::newRow("file after --report") << "vorbel-cli import alice x.csv --report " << "(files)";
        QTest::newRow("encoding") << "vorbel-cli import alice x.csv --encoding gb" << "gb18030";
    }

    void zshCompletion()
    {
        // The rows are skipped, not failed, on machines without zsh.
        if (QStandardPaths::findExecutable(QStringLiteral("zsh")).isEmpty())
            QSKIP("zsh is not installed: its completion is not tried");
        QFETCH(QString, line);
        QFETCH(QString, expected);
        testsupport::ProgramDir dir;
        fillStore(dir);
        line.replace("STORE", QString::fromStdString(dir.storePath()));
        line.replace("vorbel-cli", qEnvironmentVariable("VORBEL_BUILD_DIR") + "/vorbel-cli");
        // The two functions defined first replace the completion system's compadd and _files.
        // compadd prints each word after `--` that begins with PREFIX. The line is split on single
        // spaces into words, and CURRENT is the last index, as zsh arrays start at 1. The file is
        // sourced last, so everything it offers goes through these functions onto standard output.
        const QString script = QStringLiteral(
            "compadd() { local a seen=0; for a; do if ((seen)); then [[ $a == ${PREFIX}* ]] && print -r -- $a; "
            "elif [[ $a == -- ]]; then seen=1; fi; done }; _files() { print '(files)' }; "
            "words=(${(s: :)2}); [[ $2 == *' ' ]] && words+=(''); CURRENT=${#words}; PREFIX=$words[CURRENT]; "
            "source $1");
        QProcess zsh;
        // -f skips the startup files, so a user's own zsh setup cannot change what is offered.
        zsh.start("zsh", {"-f", "-c", script, "zsh", qEnvironmentVariable("VORBEL_SOURCE_DIR") + "/packaging/vorbel-cli.zsh-completion", line});
        QVERIFY(zsh.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(zsh.readAllStandardOutput()).trimmed(), expected);
    }

    // A display that does not answer is a failure in the user's words, never Qt's abort; the
    // helper itself refuses a platform without a shared clipboard.
    void clipWithoutADesktop_data()
    {
        // Each row runs the same clip command with its own locale and its own changes to the
        // child's environment.
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("err");
        // The display named here is one these rows expect to have nothing answering on it.
        const QStringList deadX{"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY=:97"};
        QTest::newRow("X display not there") << "C.UTF-8" << deadX
                                             << "No desktop answers to hold the clipboard (the display is not there)\n";
        QTest::newRow("X display not there, Chinese") << "zh_CN.UTF-8" << deadX << "没有可用的桌面来保存剪贴板（显示器不存在）\n";
        QTest::newRow("dead Wayland socket") << "C.UTF-8"
                                             << QStringList{"QT_QPA_PLATFORM=wayland", "DISPLAY", "WAYLAND_DISPLAY=/nonexistent/wayland-9"}
                                             << "No desktop answers to hold the clipboard (the display is not there)\n";
        QTest::newRow("offscreen, Chinese") << "zh_CN.UTF-8" << QStringList{"QT_QPA_PLATFORM=offscreen"}
                                            << "没有可用的桌面来保存剪贴板（平台 offscreen 没有剪贴板）\n";
    }

    void clipWithoutADesktop()
    {
        QFETCH(QString, lang);
        QFETCH(QStringList, environment);
        QFETCH(QString, err);
        testsupport::ProgramDir dir;
        fillStore(dir);
        // The same clip as commands' offscreen row, here under environments that name a display no
        // one answers on.
        const clitest::Ran r = runCli(QString::fromStdString(dir.storePath()), {"clip", "alice", "bank", "1"}, "pw-a\n", lang, environment);
        QVERIFY(!r.crashed);
        // Status 1 and the message on standard error, not a crash or an abort.
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, err);
    }

    // The helper alone, offscreen: it refuses, in the words it is given.
    void clipHelperRefusesOffscreen()
    {
        QProcess p;
        // The third argument is the message the helper prints when it refuses, as the expected
        // standard error shows.
        p.start(qEnvironmentVariable("VORBEL_BUILD_DIR") + QStringLiteral("/vorbel-cli-clip"), {"1", "plain", "none here", "%1"});
        p.write("text");
        // Closing the write channel gives the helper the end of its input.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(10000));
        // A normal exit rules out a crash before the exit code is looked at.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(p.readAllStandardError(), QByteArray("none here\n"));
    }

    // Without --store, a copy in a folder it can write uses the store beside itself.
    void findsTheStoreBesideItself()
    {
        // The program is copied into the fixture's folder and run without --store; `users` needs
        // no password, so it lists the fixture's users only if it found the store beside itself.
        testsupport::ProgramDir dir;
        fillStore(dir);
        const QString copy = dir.file(QStringLiteral("vorbel-cli"));
        QVERIFY(QFile::copy(qEnvironmentVariable("VORBEL_BUILD_DIR") + QStringLiteral("/vorbel-cli"), copy));
        QProcess p;
        p.start(copy, {QStringLiteral("users")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("alice\nbob\n张三\n"));
    }
};

// A QCoreApplication, no GUI application, runs the tests.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
