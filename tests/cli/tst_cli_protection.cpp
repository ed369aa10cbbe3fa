// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli's protect, unprotect, useradd --protected and passwd on a protected book, run as child
// processes; what the stock sqlcipher shell's dump of the store holds afterwards.
#include "accounts/protection.h"
#include "tests/cli/cli_run.h"
#include "tests/support/protection.h"

#include <QRegularExpression>
#include <QTest>

using clitest::runCli;
using testsupport::ProgramDir;

namespace {

// alice (protected in some rows, at the least cost so her sign-ins are quick) with two entries;
// bob, plain, beside her.
void fillStore(ProgramDir& dir, bool aliceProtected)
{
    dir.addUser("alice", "Alice-Secret-9");
    dir.addEntry("alice", "alice-mail", "Mail-Secret-31", "alice-note");
    dir.addEntry("alice", "alice-bank", "Bank-Secret-52", "");
    dir.addUser("bob", "bob-pw");
    dir.addEntry("bob", "bob-forum", "bob-secret", "bob note");
    if (aliceProtected)
        QVERIFY(testsupport::protectUser(dir, "alice", "Alice-Secret-9"));
}

QStringList bobLines(const QString& dump)
{
    return dump.split('\n').filter(QRegularExpression(QStringLiteral("bob")));
}

}  // namespace

class TestCliProtection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { accounts::setSealingCost(accounts::kLeastCost); }
    void commands_data();
    void commands();
};

void TestCliProtection::commands_data()
{
    QTest::addColumn<bool>("aliceProtected");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");         // a pattern
    QTest::addColumn<QStringList>("absent");  // texts the dump must not hold afterwards
    QTest::addColumn<QStringList>("present");  // texts it must hold
    const QStringList aliceSecrets{"Alice-Secret-9", "alice-mail", "Mail-Secret-31", "alice-note", "alice-bank",
                                   "Bank-Secret-52"};
    const QString notice = "^The book of alice is protected now: .*\nOlder copies of the program cannot sign in as "
                           "alice and show only sealed texts\\.\nA forgotten password cannot be recovered: .*\n$";
    QTest::newRow("protect") << false << QStringList{"protect", "alice"}
                             << QByteArray("Alice-Secret-9\nAlice-New-Pw-1\nAlice-New-Pw-1\n") << 0 << notice
                             << aliceSecrets + QStringList{"Alice-New-Pw-1"} << QStringList{"vorbel-sealed:"};
    // The current password has lain in the file in plain text: it cannot become the book's.
    QTest::newRow("protect, new password is the current one")
        << false << QStringList{"protect", "alice"} << QByteArray("Alice-Secret-9\nAlice-Secret-9\nAlice-Secret-9\n")
        << 1 << "^$" << QStringList{"vorbel-sealed:"} << aliceSecrets;
    QTest::newRow("protect, new passwords differ")
        << false << QStringList{"protect", "alice"} << QByteArray("Alice-Secret-9\nAlice-New-Pw-1\nAlice-New-Pw-2\n")
        << 1 << "^$" << QStringList{"vorbel-sealed:"} << aliceSecrets;
    QTest::newRow("protect, wrong password") << false << QStringList{"protect", "alice"} << QByteArray("alice\n") << 2
                                             << "^$" << QStringList{"vorbel-sealed:"} << aliceSecrets;
    QTest::newRow("protect, protected already") << true << QStringList{"protect", "alice"} << QByteArray() << 0
                                                << "^The book of alice is protected already; nothing changed\\.\n$"
                                                << aliceSecrets << QStringList();
    QTest::newRow("protect, no such user") << false << QStringList{"protect", "carol"} << QByteArray("x\n") << 2 << "^$"
                                           << QStringList() << aliceSecrets;
    QTest::newRow("unprotect") << true << QStringList{"unprotect", "alice"} << QByteArray("Alice-Secret-9\n") << 0
                               << "^The book of alice is no longer protected: it opens everywhere again.*\n$"
                               << QStringList{"vorbel-sealed:", "management_keys"} << aliceSecrets;
    QTest::newRow("unprotect, wrong password") << true << QStringList{"unprotect", "alice"} << QByteArray("x\n") << 2
                                               << "^$" << aliceSecrets << QStringList{"vorbel-sealed:"};
    QTest::newRow("unprotect, plain book") << false << QStringList{"unprotect", "alice"} << QByteArray() << 0
                                           << "^The book of alice is not protected; nothing changed\\.\n$"
                                           << QStringList{"vorbel-sealed:"} << aliceSecrets;
    QTest::newRow("useradd --protected") << false << QStringList{"useradd", "--protected", "carol"}
                                         << QByteArray("Carol-Pw-77\nCarol-Pw-77\n") << 0
                                         << QString(notice).replace("alice", "carol")
                                         << QStringList{"Carol-Pw-77"} << QStringList{"'carol'"};
    QTest::newRow("passwd on a protected book") << true << QStringList{"passwd", "alice"}
                                                << QByteArray("Alice-Secret-9\nAlice-New-5\nAlice-New-5\n") << 0 << "^$"
                                                << aliceSecrets + QStringList{"Alice-New-5"} << QStringList();
    QTest::newRow("ls on a protected book") << true << QStringList{"ls", "alice"} << QByteArray("Alice-Secret-9\n") << 0
                                            << "^1\talice-mail\talice-note\n2\talice-bank\t\n$" << aliceSecrets
                                            << QStringList();
}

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
    const QString before = testsupport::dump(dir);

    const clitest::Ran ran = runCli(QString::fromStdString(dir.storePath()), args, input);
    QCOMPARE(ran.status, status);
    QVERIFY2(QRegularExpression(out, QRegularExpression::DotMatchesEverythingOption).match(ran.out).hasMatch(),
             qPrintable(ran.out + ran.err));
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
        QCOMPARE(runCli(QString::fromStdString(dir.storePath()), {"ls", "alice"}, "Alice-Secret-9\n").status, 2);
        QCOMPARE(runCli(QString::fromStdString(dir.storePath()), {"ls", "alice"}, "Alice-New-5\n").out,
                 QString("1\talice-mail\talice-note\n2\talice-bank\t\n"));
    }
}

QTEST_MAIN(TestCliProtection)
#include "tst_cli_protection.moc"
