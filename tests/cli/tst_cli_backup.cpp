// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli backup, restore and check as child processes, beside the windows and another
// vorbel-cli; and vorbel-cli undumpable from outside.
#include "store/backup.h"
#include "tests/cli/cli_run.h"
#include "tests/support/program_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using clitest::dumpStore;
using clitest::runCli;
using testsupport::ProgramDir;

namespace {

// The dump of the store fill() makes; a good restore must bring exactly this back.
const QString kAlice = QStringLiteral("alice\tpw\n\t1\tmail\tm-pw\t\n");

void fill(ProgramDir& dir)
{
    dir.addUser(QStringLiteral("alice"), QStringLiteral("pw"));
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("mail"), QStringLiteral("m-pw"), QString());
}

// True while some process holds the folder's lock (a shared one taken by the windows or a
// store command).
bool folderHeld(const QString& folder)
{
    // Opens the folder and tries a non-blocking exclusive flock. Any lock another process holds on
    // the folder, shared or exclusive, makes the attempt fail. Closing the descriptor gives up the
    // lock if it was won, so probing does not keep others out.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

QStringList backupsOf(const ProgramDir& dir)
{
    // Files in the backups folder, hidden ones included, sorted by name; an absent folder gives an
    // empty list.
    return QDir(dir.file(QStringLiteral("backups"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

class TestCliBackup : public QObject {
    Q_OBJECT

private slots:
    // A copy that cannot be restored fails with status 1, and a store in use by another program
    // fails with status 3.
    void restore_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("status");
        QTest::newRow("a good copy") << "good" << 0;
        QTest::newRow("a damaged copy") << "damaged" << 1;
        QTest::newRow("not a store") << "text" << 1;
        QTest::newRow("a store without a user directory") << "bare" << 1;
        QTest::newRow("the store itself") << "itself" << 1;
        QTest::newRow("while the windows run") << "windows" << 3;
        QTest::newRow("while another vorbel-cli works") << "cli" << 3;
    }
    void restore()
    {
        QFETCH(QString, file);
        QFETCH(int, status);
        ProgramDir dir;
        fill(dir);
        const std::string store = dir.storePath();
        const QString copy = dir.file(QStringLiteral("copy.mdb"));
        // The copy is made before the later entry is added, so it holds kAlice.
        QCOMPARE(store::backup::copyStore(store, copy.toStdString(), std::nullopt).failure,
                 store::backup::CopyFailure::None);
        // The store moves on after the copy: a good restore brings the copy's state back.
        dir.addEntry(QStringLiteral("alice"), QStringLiteral("later"), QStringLiteral("l-pw"), QString());
        // The state that every failed restore must leave, and that a good one must keep as the
        // replaced store.
        const QString before = dumpStore(store);
        QString given = copy;
        QProcess other;
        // Its destructor kills and waits for the other process on every way out of the row, a
        // failed QVERIFY too, so no child outlives the row.
        struct Stop {
            QProcess& p;
            ~Stop()
            {
                p.kill();
                p.waitForFinished();
            }
        } stop{other};
        if (file == QLatin1String("damaged")) {
            QFile f(copy);
            // Sixteen bytes are overwritten inside the copy, which keeps its size but no longer
            // matches the store it came from.
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(2 * 1024 + 512) && f.write(QByteArray(16, 'Z')) == 16);
        } else if (file == QLatin1String("text")) {
            given = dir.file(QStringLiteral("notes.txt"));
            dir.writeFile(QStringLiteral("notes.txt"), QByteArray("not a store\n").repeated(200));
        } else if (file == QLatin1String("bare")) {
            // A separate fresh store whose management table is dropped, copied in as a store
            // without a user directory.
            ProgramDir empty;
            QVERIFY(empty.exec(QStringLiteral("drop table management")));
            given = dir.file(QStringLiteral("bare.mdb"));
            QVERIFY(QFile::copy(QString::fromStdString(empty.storePath()), given));
        } else if (file == QLatin1String("itself")) {
            // The store named as its own copy is refused.
            given = QString::fromStdString(store);
        } else if (file == QLatin1String("windows")) {
            // The windows, running on this store: a copy of the program beside it.
            QVERIFY(QFile::copy(qEnvironmentVariable("VORBEL_BUILD_DIR") + QStringLiteral("/vorbel"),
                                dir.file(QStringLiteral("vorbel"))));
            // The offscreen platform lets the windows start without a display.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            other.setProcessEnvironment(env);
            other.start(dir.file(QStringLiteral("vorbel")), {});
            QVERIFY(other.waitForStarted());
            // Waits up to ten seconds for the windows to take the folder's lock, so the restore
            // meets a held folder.
            QTRY_VERIFY_WITH_TIMEOUT(folderHeld(dir.path()), 10000);
        } else if (file == QLatin1String("cli")) {
            // Waits for a password that never comes.
            other.start(qEnvironmentVariable("VORBEL_BUILD_DIR") + QStringLiteral("/vorbel-cli"),
                        {QStringLiteral("--store"), QString::fromStdString(store), QStringLiteral("ls"), QStringLiteral("alice")});
            QVERIFY(other.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(folderHeld(dir.path()), 10000);
        }

        // The status is compared, with standard error printed if it is not the expected one.
        const clitest::Ran r = runCli(QString::fromStdString(store), {QStringLiteral("restore"), given});
        QVERIFY2(r.status == status, qPrintable(r.err));
        const QStringList kept = backupsOf(dir);
        if (status == 0) {
            QCOMPARE(dumpStore(store), kAlice);
            // The replaced store is kept whole, by name, beside the copies.
            QCOMPARE(kept.size(), 1);
            QVERIFY(kept.first().startsWith(QLatin1String("management-replaced-")));
            // Standard output names the kept file, so the user can find it.
            QVERIFY(r.out.contains(kept.first()));
            // The kept file holds the state from before the restore, the later entry included.
            QCOMPARE(dumpStore(dir.file(QStringLiteral("backups/")).toStdString() + kept.first().toStdString()), before);
            struct stat st {};
            QCOMPARE(::stat(store.c_str(), &st), 0);
            // The restored store can be read and written by its owner only.
            QCOMPARE(st.st_mode & 0777, 0600u);
        } else {
            // A failed restore leaves the store as it was and keeps no backup.
            QCOMPARE(dumpStore(store), before);
            QVERIFY(kept.isEmpty());
            QVERIFY(!r.err.isEmpty());
        }
        // Nothing half-made left beside the store.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void check_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        // `said` is looked for on standard output when the status is 0, and on standard error
        // otherwise.
        QTest::newRow("sound") << "" << 0 << "sound; 2 users, 1 entries";
        QTest::newRow("a user's table damaged") << "damaged" << 3 << "bob";
        QTest::newRow("a user without a table") << "no table" << 3 << "user bob: no entry table";
        QTest::newRow("not a store") << "text" << 3 << "not a store";
        // An empty `said` is contained in any text, so this row only demands some message on
        // standard error.
        QTest::newRow("missing") << "missing" << 3 << "";
    }
    void check()
    {
        QFETCH(QString, setup);
        QFETCH(int, status);
        QFETCH(QString, said);
        ProgramDir dir;
        fill(dir);
        // Bob has no entries; his table is the one the setups damage or drop.
        dir.addUser(QStringLiteral("bob"), QStringLiteral("pw"));
        if (setup == QLatin1String("damaged"))
            QVERIFY(dir.damageTable(QStringLiteral("bob")));
        else if (setup == QLatin1String("no table"))
            QVERIFY(dir.exec(QStringLiteral("drop table bob")));
        else if (setup == QLatin1String("text"))
            dir.writeFile(QStringLiteral("management.mdb"), QByteArray("no store\n").repeated(300));
        else if (setup == QLatin1String("missing"))
            QVERIFY(QFile::remove(QString::fromStdString(dir.storePath())));
        const clitest::Ran r = runCli(QString::fromStdString(dir.storePath()), {QStringLiteral("check")});
        QVERIFY2(r.status == status, qPrintable(r.out + r.err));
        QVERIFY2((status == 0 ? r.out : r.err).contains(said), qPrintable(r.out + r.err));
        // Standard error is empty exactly when the check succeeds.
        QCOMPARE(r.err.isEmpty(), status == 0);
    }

    void backup_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("target");  // empty: the dated copy
        QTest::addColumn<int>("status");
        QTest::newRow("dated copy") << "" << "" << 0;
        // Today's copy is made first, then an entry is added; the backup must write today's copy
        // again with the store as it is now.
        QTest::newRow("dated copy, today's there") << "made" << "" << 0;
        QTest::newRow("to a file") << "" << "mine.mdb" << 0;
        QTest::newRow("to a file that exists") << "exists" << "mine.mdb" << 1;
        QTest::newRow("a damaged store") << "damaged" << "" << 3;
    }
    void backup()
    {
        QFETCH(QString, setup);
        QFETCH(QString, target);
        QFETCH(int, status);
        ProgramDir dir;
        fill(dir);
        const std::string store = dir.storePath();
        // The dated path for now, which the command is expected to write when no target is given.
        const QString dated = QString::fromStdString(store::backup::datedPath(store, std::time(nullptr)));
        if (setup == QLatin1String("made")) {
            QVERIFY(store::backup::backUpToday(store).outcome == store::backup::Daily::Written);
            dir.addEntry(QStringLiteral("alice"), QStringLiteral("later"), QStringLiteral("l-pw"), QString());
        } else if (setup == QLatin1String("exists")) {
            // A target that exists already, with content that must survive the refusal.
            dir.writeFile(target, "mine");
        } else if (setup == QLatin1String("damaged")) {
            QVERIFY(dir.damageTable(QStringLiteral("alice")));
        }
        const QString path = target.isEmpty() ? dated : dir.file(target);
        QStringList args{QStringLiteral("backup")};
        if (!target.isEmpty())
            args << path;
        const clitest::Ran r = runCli(QString::fromStdString(store), args);
        QVERIFY2(r.status == status, qPrintable(r.err));
        if (status == 0) {
            // Standard output is the written path in native separators and a line feed.
            QCOMPARE(r.out, QDir::toNativeSeparators(path) + QLatin1Char('\n'));
            // The store as it is now, the later entry too.
            QCOMPARE(dumpStore(path.toStdString()), dumpStore(store));
        } else if (setup == QLatin1String("exists")) {
            // The existing file is left untouched.
            QCOMPARE(dir.readFile(target), QByteArray("mine"));
        } else {
            // A damaged store leaves no copy at the dated path.
            QVERIFY(!QFile::exists(path));
        }
    }

    // From outside, as the windows' own test does: run as another user, its /proc files are
    // root's.
    void cannotBeDumped()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run it as another user");
        ProgramDir dir;
        fill(dir);
        // The folder and store are given to the same user and group the child switches to below.
        QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534) == 0);
        QVERIFY(::chown(dir.storePath().c_str(), 65534, 65534) == 0);
        // A copy inside the folder that user owns: the build folder may be closed to others.
        const QString program = dir.path() + QStringLiteral("/vorbel-cli");
        QVERIFY(QFile::copy(qEnvironmentVariable("VORBEL_BUILD_DIR") + QStringLiteral("/vorbel-cli"), program));
        // The copy must be executable by that user.
        QVERIFY(::chmod(QFile::encodeName(program).constData(), 0755) == 0);
        QProcess cli;
        // Runs in the child before the program starts. The supplementary groups and the group are
        // dropped while the child is still root, then the user last, because after setuid the
        // other calls would be refused. Any failure ends the child with 127, so the program never
        // runs as root here.
        cli.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(127);
        });
        cli.start(program,
                  {QStringLiteral("--store"), QString::fromStdString(dir.storePath()), QStringLiteral("ls"), QStringLiteral("alice")});
        QVERIFY(cli.waitForStarted());
        const QByteArray status = "/proc/" + QByteArray::number(cli.processId()) + "/status";
        struct stat st {};
        // On Linux, the files under /proc/<pid> of a process that is not dumpable belong to root.
        // Waiting until the status file is owned by uid 0, although the process runs as another
        // user, shows the program has made itself undumpable.
        QTRY_VERIFY_WITH_TIMEOUT(::stat(status.constData(), &st) == 0 && st.st_uid == 0, 10000);
        // The child is still waiting for its password, so the check was made on the live process,
        // not on one that had already ended.
        QCOMPARE(cli.state(), QProcess::Running);
        cli.kill();
        cli.waitForFinished();
    }
};

// A QCoreApplication, no GUI application, runs the tests.
QTEST_GUILESS_MAIN(TestCliBackup)
#include "tst_cli_backup.moc"
