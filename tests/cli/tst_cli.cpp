// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli's commands, each run as a child process on a small store: exit status, standard
// output, standard error and what the store holds afterwards.
#include "tests/cli/cli_run.h"
#include "tests/support/program_dir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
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
    dir.addUser(QStringLiteral("alice"), QStringLiteral("pw-a"));
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("mail"), QStringLiteral("m-pw"), QStringLiteral("work"));
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("bank"), QStringLiteral("b-pw"), QString());
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("shop"), QStringLiteral("s-pw"), QStringLiteral("work"));
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("a\tb"), QStringLiteral("x"), QStringLiteral("l1\nl2"));
    dir.addUser(QStringLiteral("bob"), QStringLiteral("pw-b"));
    dir.addEntry(QStringLiteral("bob"), QStringLiteral("forum"), QStringLiteral("f-pw"), QString());
    dir.addUser(QStringLiteral("张三"), QStringLiteral("密码"));
}

QString replaced(const QString& from, const QString& to)
{
    return QString(kBase).replace(from, to);
}

QString withAliceEntry(const QString& line)
{
    return replaced(QStringLiteral("bob\tpw-b\n"), line + QStringLiteral("bob\tpw-b\n"));
}

// Expected output: "" nothing; JSON compared as JSON; a pattern when it starts with ^; else exact.
void compareText(const QString& actual, const QString& expected)
{
    if (expected.startsWith(QLatin1Char('[')) || expected.startsWith(QLatin1Char('{'))) {
        QJsonParseError e;
        const QJsonDocument got = QJsonDocument::fromJson(actual.toUtf8(), &e);
        QVERIFY2(e.error == QJsonParseError::NoError, qPrintable(actual));
        QCOMPARE(QString::fromUtf8(got.toJson(QJsonDocument::Compact)), expected);
    } else if (expected.startsWith(QLatin1Char('^'))) {
        QVERIFY2(QRegularExpression(expected).match(actual).hasMatch(), qPrintable(actual));
    } else {
        QCOMPARE(actual, expected);
    }
}

}  // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("trouble");  // busy, damage, wrong kind, missing
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");    // a pattern; "" for nothing
        QTest::addColumn<QString>("after");  // the store afterwards; "" for as before

        const QByteArray a = "pw-a\n";
        const QString none;
        const QString eightDigits = QStringLiteral("^[0-9]{8}\n$");

        QTest::newRow("users, administration window's order") << QStringList{"users"} << QByteArray() << none << 0
                                                               << "alice\nbob\n张三\n" << none << none;
        QTest::newRow("ls") << QStringList{"ls", "alice"} << a << none << 0
                            << "1\tmail\twork\n2\tbank\t\n3\tshop\twork\n4\ta\\tb\tl1\\nl2\n" << none << none;
        QTest::newRow("ls --json") << QStringList{"ls", "alice", "--json"} << a << none << 0
                                   << R"([{"account":"mail","id":1,"note":"work"},{"account":"bank","id":2,"note":""},)"
                                      R"({"account":"shop","id":3,"note":"work"},{"account":"a\tb","id":4,"note":"l1\nl2"}])"
                                   << none << none;
        QTest::newRow("ls, user without entries") << QStringList{"ls", "张三"} << QByteArray("密码\n") << none << 0 << ""
                                                  << none << none;
        QTest::newRow("ls, wrong password") << QStringList{"ls", "alice"} << QByteArray("pw-b\n") << none << 2 << ""
                                            << "^Wrong password for alice\n$" << none;
        QTest::newRow("ls, no such user") << QStringList{"ls", "carol"} << a << none << 2 << "" << "^No user named carol\n$"
                                          << none;
        QTest::newRow("ls, no password on input") << QStringList{"ls", "alice"} << QByteArray() << none << 1 << ""
                                                  << "^No password given for alice\n$" << none;
        QTest::newRow("show by number") << QStringList{"show", "alice", "1"} << a << none << 0 << "1\tmail\twork\n" << none
                                        << none;
        QTest::newRow("show by account, with password") << QStringList{"show", "alice", "bank", "--show-password"} << a
                                                        << none << 0 << "2\tbank\t\tb-pw\n" << none << none;
        QTest::newRow("show by note, --json") << QStringList{"show", "alice", "l1\nl2", "--json", "--show-password"} << a
                                              << none << 0 << R"({"account":"a\tb","id":4,"note":"l1\nl2","password":"x"})"
                                              << none << none;
        QTest::newRow("show, missing entry") << QStringList{"show", "alice", "99"} << a << none << 2 << ""
                                             << "^No entry 99\n$" << none;
        QTest::newRow("show, several match") << QStringList{"show", "alice", "work"} << a << none << 1 << ""
                                             << "^“work” names 2 entries.*\n  1\tmail\twork\n  3\tshop\twork\n$" << none;
        QTest::newRow("search ignores case") << QStringList{"search", "alice", "A"} << a << none << 0
                                             << "1\tmail\twork\n2\tbank\t\n4\ta\\tb\tl1\\nl2\n" << none << none;
        QTest::newRow("search in notes") << QStringList{"search", "alice", "WORK"} << a << none << 0
                                         << "1\tmail\twork\n3\tshop\twork\n" << none << none;

        QTest::newRow("add") << QStringList{"add", "alice", "--account", "new", "--note", "n"} << QByteArray("pw-a\nnp\nnp\n")
                             << none << 0 << "5\n" << none << withAliceEntry("\t5\tnew\tnp\tn\n");
        QTest::newRow("add --generate LEN") << QStringList{"add", "alice", "--generate", "12", "--account", "g"} << a << none
                                            << 0 << "^5\n[A-Za-z0-9]{12}\n$" << none
                                            << QLatin1Char('^') + QRegularExpression::escape(withAliceEntry("\t5\tg\tPW\t\n"))
                                                                      .replace("PW", "[A-Za-z0-9]{12}")
                                                   + QLatin1Char('$');
        QTest::newRow("add --generate") << QStringList{"add", "alice", "--account", "g", "--generate"} << a << none << 0
                                        << "^5\n[A-Za-z0-9]{20}\n$" << none
                                        << QLatin1Char('^') + QRegularExpression::escape(withAliceEntry("\t5\tg\tPW\t\n"))
                                                                  .replace("PW", "[A-Za-z0-9]{20}")
                                               + QLatin1Char('$');
        QTest::newRow("add, passwords differ") << QStringList{"add", "alice", "--account", "new"}
                                               << QByteArray("pw-a\nx\ny\n") << none << 1 << "" << "^The two passwords differ" << none;
        QTest::newRow("add, empty account") << QStringList{"add", "alice", "--account", ""} << QByteArray("pw-a\nx\nx\n")
                                            << none << 1 << "" << "^An entry needs an account" << none;
        QTest::newRow("add, empty password") << QStringList{"add", "alice", "--account", "new"} << QByteArray("pw-a\n\n\n")
                                             << none << 1 << "" << "^The password must not be empty\n$" << none;
        QTest::newRow("add, wrong password") << QStringList{"add", "alice", "--account", "new"}
                                             << QByteArray("bad\nx\nx\n") << none << 2 << "" << "^Wrong password" << none;

        QTest::newRow("edit a note") << QStringList{"edit", "alice", "shop", "--note", "home"} << a << none << 0 << ""
                                     << none << replaced("\t3\tshop\ts-pw\twork\n", "\t3\tshop\ts-pw\thome\n");
        QTest::newRow("edit the password") << QStringList{"edit", "alice", "2", "--password"}
                                           << QByteArray("pw-a\nnew\nnew\n") << none << 0 << "" << none
                                           << replaced("\t2\tbank\tb-pw\t\n", "\t2\tbank\tnew\t\n");
        QTest::newRow("edit, generated password") << QStringList{"edit", "alice", "1", "--generate", "8", "--account", "m2"}
                                                  << a << none << 0 << "^[A-Za-z0-9]{8}\n$" << none
                                                  << QLatin1Char('^') + QRegularExpression::escape(replaced("\t1\tmail\tm-pw\twork\n", "\t1\tm2\tPW\twork\n"))
                                                                            .replace("PW", "[A-Za-z0-9]{8}")
                                                         + QLatin1Char('$');
        QTest::newRow("edit, nothing named") << QStringList{"edit", "alice", "1"} << a << none << 1 << ""
                                             << "^Nothing to change" << none;
        QTest::newRow("edit, several match") << QStringList{"edit", "alice", "work", "--note", "x"} << a << none << 1 << ""
                                             << "^“work” names 2 entries" << none;
        QTest::newRow("edit, missing entry") << QStringList{"edit", "alice", "9", "--note", "x"} << a << none << 2 << ""
                                             << "^No entry 9\n$" << none;

        QTest::newRow("rm --yes") << QStringList{"rm", "alice", "2", "--yes"} << a << none << 0 << "" << none
                                  << replaced("\t2\tbank\tb-pw\t\n", "");
        QTest::newRow("rm, answered y") << QStringList{"rm", "alice", "mail"} << QByteArray("pw-a\ny\n") << none << 0 << ""
                                        << none << replaced("\t1\tmail\tm-pw\twork\n", "");
        QTest::newRow("rm, answered n") << QStringList{"rm", "alice", "mail"} << QByteArray("pw-a\nn\n") << none << 1 << ""
                                        << "^Entry 1 not deleted\n$" << none;
        QTest::newRow("rm, missing entry") << QStringList{"rm", "alice", "99", "--yes"} << a << none << 2 << ""
                                           << "^No entry 99\n$" << none;

        QTest::newRow("useradd") << QStringList{"useradd", "carol"} << QByteArray("c-pw\nc-pw\n") << none << 0 << "" << none
                                 << kBase + "carol\tc-pw\n";
        QTest::newRow("useradd, name taken") << QStringList{"useradd", "Alice"} << QByteArray("x\nx\n") << none << 1 << ""
                                             << "^A user named Alice exists already\n$" << none;
        QTest::newRow("useradd, name refused") << QStringList{"useradd", "1abc"} << QByteArray("x\nx\n") << none << 1 << ""
                                               << "^A user name takes letters" << none;
        QTest::newRow("useradd, password past 16 bytes") << QStringList{"useradd", "carol"}
                                                         << QByteArray("一二三四五六七八九\n一二三四五六七八九\n") << none << 1
                                                         << "" << "^A sign-in password takes at most 16 bytes" << none;
        QTest::newRow("useradd, 16 bytes of Chinese") << QStringList{"useradd", "carol"}
                                                      << QByteArray("一二三四五六七八\n一二三四五六七八\n") << none << 0 << ""
                                                      << none << kBase + "carol\t一二三四五六七八\n";
        QTest::newRow("useradd, passwords differ") << QStringList{"useradd", "carol"} << QByteArray("x\ny\n") << none << 1
                                                   << "" << "^The two passwords differ" << none;
        QTest::newRow("passwd") << QStringList{"passwd", "bob"} << QByteArray("pw-b\nnew-b\nnew-b\n") << none << 0 << ""
                                << none << replaced("bob\tpw-b\n", "bob\tnew-b\n");
        QTest::newRow("passwd, wrong password") << QStringList{"passwd", "bob"} << QByteArray("pw-a\nn\nn\n") << none << 2
                                                << "" << "^Wrong password for bob\n$" << none;

        // The clipboard's helper takes over the process, serves the text for a second and ends (on
        // the offscreen platform the clipboard is its own; tst_cli_parts checks what it holds).
        QTest::newRow("clip, handed over and done") << QStringList{"clip", "alice", "bank", "1"} << a << none << 0 << ""
                                                    << none << none;
        QTest::newRow("clip, unknown field") << QStringList{"clip", "alice", "1", "--field", "pin"} << a << none << 1 << ""
                                             << "^--field is account, password or note\n$" << none;
        QTest::newRow("clip, missing entry") << QStringList{"clip", "alice", "7"} << a << none << 2 << "" << "^No entry 7\n$"
                                             << none;

        QTest::newRow("generate") << QStringList{"generate"} << QByteArray() << none << 0 << "^[A-Za-z0-9]{20}\n$" << none
                                  << none;
        QTest::newRow("generate digits") << QStringList{"generate", "-L", "8", "-n"} << QByteArray() << none << 0 << eightDigits
                                         << none << none;
        QTest::newRow("generate, every group too short")
            << QStringList{"generate", "-L", "1", "-l", "-n", "--every-group"} << QByteArray() << none << 1 << ""
            << "^--every-group needs" << none;
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray() << none << 1 << ""
                                         << "^Unknown command “frobnicate”" << none;
        QTest::newRow("unknown option") << QStringList{"ls", "alice", "--colour"} << a << none << 1 << ""
                                        << "^Unknown option 'colour'" << none;
        QTest::newRow("missing argument") << QStringList{"show", "alice"} << a << none << 1 << "" << "^Missing ENTRY" << none;

        QTest::newRow("busy: ls") << QStringList{"ls", "alice"} << a << "busy" << 3 << ""
                                  << "^The store is in use by another program; try again later\n$" << none;
        QTest::newRow("busy: add") << QStringList{"add", "alice", "--account", "n"} << QByteArray("pw-a\nx\nx\n") << "busy"
                                   << 3 << "" << "^The store is in use" << none;
        QTest::newRow("damaged: ls") << QStringList{"ls", "alice"} << a << "damage" << 3 << ""
                                     << "^The store is damaged: .*management.mdb; replace it with a backed-up copy\n$"
                                     << "(damaged)";
        QTest::newRow("a number where text belongs") << QStringList{"ls", "alice"} << a << "wrong kind" << 3 << ""
                                                     << "^The store holds a value of a kind its tables never hold" << "(damaged)";
        QTest::newRow("missing store") << QStringList{"users"} << QByteArray() << "missing" << 3 << ""
                                       << "^No store at .*management.mdb\n$" << "(missing)";
    }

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
        store::Connection other;
        if (trouble == "busy") {
            QVERIFY(other.open(dir.storePath(), store::kDatabasePassword));
            QVERIFY(other.execute("BEGIN EXCLUSIVE").ok);
        } else if (trouble == "damage") {
            QVERIFY(dir.damageTable(QStringLiteral("alice")));
        } else if (trouble == "wrong kind") {
            QVERIFY(dir.exec(QStringLiteral("drop table alice")));
            QVERIFY(dir.exec(QStringLiteral("create table alice (ID INT, 用户名 INT, 口令 TEXT, 备注 NOTE)")));
            QVERIFY(dir.exec(QStringLiteral("insert into alice values (1, 5, 'x', 'y')")));
        } else if (trouble == "missing") {
            QVERIFY(QFile::remove(path));
        }

        const clitest::Ran r = runCli(path, args, input);
        other.rollback();
        QVERIFY(!r.crashed);
        QCOMPARE(r.status, status);
        compareText(r.out, out);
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
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("err");
        QTest::newRow("Chinese, wrong password") << "zh_CN.UTF-8" << QStringList{"ls", "alice"} << QByteArray("bad\n")
                                                 << "您输入的口令错误！（alice）\n";
        QTest::newRow("Chinese, passwords differ") << "zh_CN.UTF-8" << QStringList{"useradd", "carol"}
                                                   << QByteArray("x\ny\n") << "您二次口令不一致，请重新输入\n";
        QTest::newRow("Chinese, Taiwan") << "zh_TW.UTF-8" << QStringList{"ls", "carol"} << QByteArray("x\n")
                                         << "此用户没有创建：carol\n";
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
        QCOMPARE(r.err, err);
    }

    // Without --store, a copy in a folder it can write uses the store beside itself.
    void findsTheStoreBesideItself()
    {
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

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
