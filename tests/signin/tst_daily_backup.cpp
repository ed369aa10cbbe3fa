// SPDX-License-Identifier: GPL-3.0-or-later
// The copy of the day after a sign-in, and what the user is told about it.
#include "app/book_handover.h"
#include "app/startup.h"
#include "book/main_window.h"
#include "shell/daily_backup.h"
#include "shell/store_problem.h"
#include "signin/login_window.h"
#include "store/backup.h"
#include "store/run_state.h"
#include "tests/support/message_boxes.h"
#include "tests/support/program_dir.h"
#include "tests/support/windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using testsupport::MessageBoxes;
using testsupport::ProgramDir;
using store::backup::Daily;

namespace {

// The path a backup made now would get, built with the same datedName the store code uses. If the
// day turns during a test, two calls can give different names.
QString today(const ProgramDir& dir)
{
    return dir.file(QStringLiteral("backups/") + QString::fromStdString(store::backup::datedName(std::time(nullptr))));
}

// Signs alice in and waits for the copy that follows; the outcome, or -1 when none came.
int signInAndWait(signin::LoginWindow& login)
{
    // The DailyBackup child is looked up only after the sign-in. If there is none, -1 comes back
    // at once with no wait.
    testsupport::signIn(login, QStringLiteral("alice"), QStringLiteral("pw"));
    auto* daily = login.findChild<shell::DailyBackup*>();
    if (!daily)
        return -1;
    // The spy records only from here on. A finished signal sent before this line is missed, and
    // the 15-second wait then returns -1.
    QSignalSpy finished(daily, &shell::DailyBackup::finished);
    if (!finished.wait(15000))
        return -1;
    // The first emission's first argument, converted back to Daily and then to int so it can be
    // compared with the data column.
    return int(finished.first().first().value<Daily>());
}

void goBack()
{
    // Clicking the book's back button returns to the login window. processEvents then lets that
    // change finish before the next sign-in.
    if (book::MainWindow* b = testsupport::theBook())
        b->主界面_返回按钮->click();
    QApplication::processEvents();
}

}  // namespace

class TestDailyBackup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::setupFonts(); }
    void cleanup()
    {
        // Main windows left by a test are deleted, so theBook() in the next test cannot find a
        // window from an earlier one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<book::MainWindow*>(w))
                delete w;
    }

    void aSignInCopiesTheStoreOrTells_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("told");
        // Each setup word is matched below with contains, startsWith or ==. The told word picks
        // the expected message text.
        QTest::newRow("first sign-in of the day") << "" << int(Daily::Written) << "";
        QTest::newRow("copied already today") << "made" << int(Daily::AlreadyMade) << "";
        QTest::newRow("damaged store, no copy") << "damaged" << int(Daily::Damaged) << "damaged";
        // The store is damaged, and a sound copy already exists under yesterday's name. The
        // message must name that copy.
        QTest::newRow("damaged store, a sound copy") << "damaged, copy" << int(Daily::Damaged) << "damaged, copy";
        // backups exists as a plain file, so the folder cannot be made and the copy fails.
        QTest::newRow("folder cannot be written") << "file" << int(Daily::Failed) << "failed";
    }
    void aSignInCopiesTheStoreOrTells()
    {
        QFETCH(QString, setup);
        QFETCH(int, outcome);
        QFETCH(QString, told);
        ProgramDir dir;
        // alice signs in and has one entry. bob exists only so that his table can be damaged.
        dir.addUser(QStringLiteral("alice"), QStringLiteral("pw"));
        dir.addEntry(QStringLiteral("alice"), QStringLiteral("mail"), QStringLiteral("m"), QString());
        dir.addUser(QStringLiteral("bob"), QStringLiteral("pw"));
        const std::string store = dir.storePath();
        const QString storePath = QDir::toNativeSeparators(QString::fromStdString(store));
        // Yesterday's name is the current time minus 86400 seconds, passed through the same
        // datedName.
        const QString yesterday = dir.file(
            QStringLiteral("backups/") + QString::fromStdString(store::backup::datedName(std::time(nullptr) - 86400)));
        // Only the "damaged, copy" row contains "copy". Its sound copy is written before the
        // damage, so the copy itself stays readable.
        if (setup.contains(QLatin1String("copy"))) {
            QVERIFY(store::backup::makeFolder(store));
            QCOMPARE(store::backup::copyStore(store, yesterday.toStdString(), std::nullopt).failure,
                     store::backup::CopyFailure::None);
        }
        if (setup.startsWith(QLatin1String("damaged")))
            QVERIFY(dir.damageTable(QStringLiteral("bob")));  // not the table of the one signing in
        if (setup == QLatin1String("made")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("backups")));
            // A file made by hand under today's name. The AlreadyMade branch later checks that its
            // contents were left untouched.
            dir.writeFile(QStringLiteral("backups/") + QFileInfo(today(dir)).fileName(), "made by hand");
        }
        if (setup == QLatin1String("file"))
            dir.writeFile(QStringLiteral("backups"), "a file");

        MessageBoxes boxes;
        signin::LoginWindow login(dir.path());
        app::leadToTheBook(login);
        login.show();
        QCOMPARE(signInAndWait(login), outcome);

        // Paths are shown with native separators, so the expected texts convert them the same way.
        const QString damaged = QStringLiteral("数据库文件已损坏：") + storePath + QStringLiteral("\n请用备份的副本替换此文件。");
        QStringList expected;
        if (told == QLatin1String("damaged"))
            expected << damaged;
        else if (told == QLatin1String("damaged, copy"))
            expected << damaged + QStringLiteral("\n最近一份完好的备份：") + QDir::toNativeSeparators(yesterday);
        else if (told == QLatin1String("failed"))
            expected << QStringLiteral("无法备份数据库文件到：") + QDir::toNativeSeparators(today(dir))
                            + QStringLiteral("\n原因：备份文件夹不能写入\n下次登陆时将再试一次。");
        // For Written and AlreadyMade, the list is empty: no message box at all.
        QCOMPARE(boxes.texts(), expected);
        // Every window names the same copy.
        if (told.startsWith(QLatin1String("damaged")))
            QCOMPARE(shell::storeDamagedText(QString::fromStdString(store)), expected.first());
        // damageKnown must be set exactly when a damage message was shown, and not for a failed
        // copy.
        QCOMPARE(store::damageKnown(store), told.startsWith(QLatin1String("damaged")));

        if (outcome == int(Daily::Written)) {
            // A written copy must pass the full check, not just exist.
            QCOMPARE(store::backup::checkStore(today(dir).toStdString(), store::backup::Depth::Full).health,
                     store::backup::Health::Sound);
        } else if (outcome == int(Daily::AlreadyMade)) {
            QCOMPARE(dir.readFile(QStringLiteral("backups/") + QFileInfo(today(dir)).fileName()), QByteArray("made by hand"));
        } else {
            // Neither a damaged store nor a failed folder leaves a copy under today's name.
            QVERIFY(!QFile::exists(today(dir)));
        }
    }

    // A failed copy is told once per start; each sign-in tries again, and one succeeds once the
    // folder can take it.
    void aFailedCopyIsToldOnceAndTriedAgain()
    {
        ProgramDir dir;
        dir.addUser(QStringLiteral("alice"), QStringLiteral("pw"));
        // The plain file named backups makes every copy fail until it is removed.
        dir.writeFile(QStringLiteral("backups"), "a file");
        MessageBoxes boxes;
        signin::LoginWindow login(dir.path());
        app::leadToTheBook(login);
        login.show();
        QCOMPARE(signInAndWait(login), int(Daily::Failed));
        // The first failure shows one box.
        QCOMPARE(boxes.texts().size(), 1);
        goBack();
        QCOMPARE(signInAndWait(login), int(Daily::Failed));
        // The second failure shows none, so the count stays at 1.
        QCOMPARE(boxes.texts().size(), 1);
        goBack();
        // Once the plain file is gone, the next copy can make the folder and succeed without a new
        // message.
        QVERIFY(QFile::remove(dir.file(QStringLiteral("backups"))));
        QCOMPARE(signInAndWait(login), int(Daily::Written));
        QVERIFY(QFile::exists(today(dir)));
        QCOMPARE(boxes.texts().size(), 1);
    }
};

QTEST_MAIN(TestDailyBackup)
#include "tst_daily_backup.moc"
