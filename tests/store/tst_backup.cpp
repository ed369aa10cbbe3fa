// SPDX-License-Identifier: GPL-3.0-or-later
// Copies of the store: checks, copies under a writer, the copy of the day and which copies stay.
#include "store/backup.h"
#include "store/statements.h"
#include "store/store.h"
#include "tests/support/program_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

using namespace store;
using namespace store::backup;

namespace {

std::string s(const QString& q)
{
    return QFile::encodeName(q).toStdString();
}

QString q(const std::string& s)
{
    return QFile::decodeName(QByteArray::fromStdString(s));
}

// Overwrites 16 bytes in the middle of a page, as a failing disk would.
bool damagePage(const QString& path, int page)
{
    QFile f(path);
    // Pages are counted from 1 and taken as 1024 bytes long, so page 3 is hit at offset 2*1024+512
    // = 2560. The result is false if the open, the seek or the full 16-byte write fails.
    return f.open(QIODevice::ReadWrite) && f.seek(qint64(page - 1) * 1024 + 512) && f.write(QByteArray(16, '\x5a')) == 16;
}

QStringList entriesIn(const std::string& path, const QString& user)
{
    // A file that does not open gives a one-line marker instead of an empty list. A comparison
    // then shows why it failed rather than reading as "no entries".
    Connection c;
    if (!c.open(path, kDatabasePassword))
        return {QStringLiteral("<does not open>")};
    QStringList out;
    // Each row joins columns 2 and 3 with "|", as in "mail|秘密1", the form the committed list below
    // is written in.
    for (Result r = c.query(sql::entryListing(s(user))); !r.atEnd(); r.moveNext())
        out << q(readAsText(r.read(2)) + "|" + readAsText(r.read(3)));
    return out;
}

// What the stock shell prints after the README's key lines (a SQLCipher 4 shell also needs the
// compatibility line and answers it "ok").
QString shellOutput(const std::string& path, const QByteArray& script)
{
    // The password goes to the shell on standard input, so it never appears on the command line.
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {q(path)});
    shell.write("PRAGMA key='" + QByteArray(kDatabasePassword) + "';\nPRAGMA cipher_compatibility = 3;\n" + script);
    shell.closeWriteChannel();
    // After 20 seconds an empty string is returned, which fails the later comparison instead of
    // hanging the test.
    if (!shell.waitForFinished(20000))
        return {};
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    // The leading "ok\n" answer to the compatibility line is dropped, so the output compares the
    // same whether or not the shell prints it.
    return out.startsWith(QLatin1String("ok\n")) ? out.mid(3) : out;
}

std::time_t daysAgo(int days)
{
    // Whole days of 86400 seconds are taken from now, so daysAgo(2) is two days earlier at the
    // same time of day.
    return std::time(nullptr) - std::time_t(days) * 24 * 60 * 60;
}

int modeOf(const std::string& path)
{
    struct stat st {};
    // Only the permission bits are kept, so a result compares directly with 0600. It is -1 when
    // stat fails, which matches no expected mode.
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList filesIn(const QString& folder)
{
    // Hidden entries are listed so dot-prefixed leftovers show up. Sorting by name lets whole
    // lists be compared in order.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A store with one user and two entries.
struct Book {
    // Each test builds its own Book, so no test sees another's store or backups.
    testsupport::ProgramDir dir;
    Book()
    {
        dir.addUser(QStringLiteral("alice"), QStringLiteral("pw"));
        dir.addEntry(QStringLiteral("alice"), QStringLiteral("mail"), QStringLiteral("秘密1"), QString());
        dir.addEntry(QStringLiteral("alice"), QStringLiteral("bank"), QStringLiteral("秘密2"), QString());
    }
    std::string store() const { return dir.storePath(); }
    // This is only a path: the folder may not exist yet, or may be replaced by a plain file in a
    // test.
    QString folder() const { return dir.file(QStringLiteral("backups")); }
};

}  // namespace

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void checksTellSoundFromDamaged_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("expected");
        // Each of the five cases runs once per depth, giving ten rows. An empty file and a text
        // file both count as not a store, and a removed one as unreadable.
        for (int depth : {int(Depth::Quick), int(Depth::Full)}) {
            const char* d = depth == int(Depth::Quick) ? "quick" : "integrity";
            QTest::addRow("%s: sound", d) << "sound" << depth << int(Health::Sound);
            QTest::addRow("%s: a damaged table", d) << "damaged" << depth << int(Health::Damaged);
            QTest::addRow("%s: not a store", d) << "text" << depth << int(Health::NotAStore);
            QTest::addRow("%s: empty file", d) << "empty" << depth << int(Health::NotAStore);
            QTest::addRow("%s: missing", d) << "missing" << depth << int(Health::Unreadable);
        }
    }
    void checksTellSoundFromDamaged()
    {
        QFETCH(QString, file);
        QFETCH(int, depth);
        QFETCH(int, expected);
        Book book;
        // The row's file decides how the store is spoiled before the check. For "sound", the store
        // is left as Book built it.
        if (file == QLatin1String("damaged"))
            QVERIFY(book.dir.damageTable(QStringLiteral("alice")));
        else if (file == QLatin1String("text"))
            book.dir.writeFile(QStringLiteral("management.mdb"), QByteArray("just some words, no store\n").repeated(100));
        else if (file == QLatin1String("empty"))
            book.dir.writeFile(QStringLiteral("management.mdb"), {});
        else if (file == QLatin1String("missing"))
            QVERIFY(QFile::remove(q(book.store())));
        const Check c = checkStore(book.store(), Depth(depth));
        QStringList said;
        for (const std::string& p : c.problems)
            said << q(p);
        // On a mismatch, the message shows the health number actually returned and the problems
        // joined with "|".
        QVERIFY2(int(c.health) == expected, qPrintable(QString::number(int(c.health)) + ": " + said.join('|')));
        // Problems must be listed exactly when the store is not sound: none for a sound store, at
        // least one otherwise.
        QCOMPARE(c.problems.empty(), expected == int(Health::Sound));
    }

    // The copy is one committed state, whatever another connection has under way, and it opens
    // in this program and in the stock shell with the password.
    void aCopyHoldsTheCommittedState_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("no other connection") << "none";
        QTest::newRow("another holds a write transaction") << "writing";
        QTest::newRow("another holds a read transaction") << "reading";
    }
    void aCopyHoldsTheCommittedState()
    {
        QFETCH(QString, other);
        Book book;
        const QStringList committed = {QStringLiteral("mail|秘密1"), QStringLiteral("bank|秘密2")};
        Connection writer;
        QVERIFY(writer.open(book.store(), kDatabasePassword));
        // The writing row leaves open an uncommitted transaction that adds a third entry and
        // deletes entry 1. The copy must hold neither change.
        if (other == QLatin1String("writing")) {
            QVERIFY(writer.begin());
            QVERIFY(writer.execute(sql::entryInsert("alice", "3", "half", "made", "")).ok);
            QVERIFY(writer.execute(sql::entryDelete("alice", "1")).ok);
        } else if (other == QLatin1String("reading")) {
            // The reading row runs a count query on the other connection before the copy is taken.
            QVERIFY(writer.query("select count(*) from alice").rowCount() == 1);
        }
        const std::string target = s(book.dir.file(QStringLiteral("copy.mdb")));
        const Copy copy = copyStore(book.store(), target, Depth::Quick);
        QCOMPARE(int(copy.failure), int(CopyFailure::None));
        // The writer was never in the way, nor was the copy in the writer's.
        if (writer.inTransaction())
            QVERIFY(writer.commit());
        QCOMPARE(entriesIn(target, QStringLiteral("alice")), committed);
        QCOMPARE(checkStore(target, Depth::Full).health, Health::Sound);
        QCOMPARE(modeOf(target), 0600);
        // Only the copy and the store remain in the program directory, so no temporary or side
        // files were left by the copy.
        QCOMPARE(filesIn(book.dir.path()), (QStringList{QStringLiteral("copy.mdb"), QStringLiteral("management.mdb")}));
        // Without a sqlcipher executable on the search path, the shell check is skipped but
        // everything above it has still run.
        if (QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty())
            QSKIP("no sqlcipher shell");
        // The shell reads the table by its column names, and both committed rows must come back in
        // the order shown.
        QCOMPARE(shellOutput(target, "select 用户名 || '|' || 口令 from alice;\n"), QStringLiteral("mail|秘密1\nbank|秘密2\n"));
    }

    // Nothing is written from a store that fails its check, and nothing is left behind.
    void aDamagedStoreIsNotCopied()
    {
        Book book;
        QVERIFY(book.dir.damageTable(QStringLiteral("alice")));
        const Copy copy = copyStore(book.store(), s(book.dir.file(QStringLiteral("copy.mdb"))), Depth::Quick);
        QCOMPARE(copy.failure, CopyFailure::Damaged);
        QCOMPARE(copy.check.health, Health::Damaged);
        // The failed copy leaves neither copy.mdb nor any temporary file beside the store.
        QCOMPARE(filesIn(book.dir.path()), QStringList{QStringLiteral("management.mdb")});
    }

    void aTargetIsReplacedOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("replace") << true;
        QTest::newRow("keep") << false;
    }
    void aTargetIsReplacedOnlyWhenAsked()
    {
        QFETCH(bool, replace);
        Book book;
        // The target already exists, holding the five bytes "older".
        book.dir.writeFile(QStringLiteral("copy.mdb"), "older");
        const Copy copy = copyStore(book.store(), s(book.dir.file(QStringLiteral("copy.mdb"))), std::nullopt,
                                    replace ? Replace::Yes : Replace::No);
        QCOMPARE(copy.failure, replace ? CopyFailure::None : CopyFailure::Exists);
        // The old content survives only when replacing was not asked for.
        QCOMPARE(book.dir.readFile(QStringLiteral("copy.mdb")) == "older", !replace);
        // Either way there are just two files, the store and copy.mdb, with nothing left over.
        QCOMPARE(filesIn(book.dir.path()).size(), 2);
    }

    // One copy a day, dated, in a folder of the user's own; damage and unwritable folders write
    // nothing.
    void theCopyOfTheDay_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("outcome");
        QTest::newRow("first of the day") << "" << int(Daily::Written);
        QTest::newRow("made already") << "made" << int(Daily::AlreadyMade);
        QTest::newRow("damaged store") << "damaged" << int(Daily::Damaged);
        QTest::newRow("backups is a file") << "file" << int(Daily::Failed);
        QTest::newRow("read-only folder") << "immutable" << int(Daily::Failed);
    }
    void theCopyOfTheDay()
    {
        QFETCH(QString, setup);
        QFETCH(int, outcome);
        Book book;
        // With the umask at 0, created files are not narrowed by it, so the 0700 and 0600 checks
        // below prove the modes were set by the code under test.
        const mode_t oldMask = ::umask(0);
        struct RestoreMask {
            mode_t mask;
            // The destructor restores the mask on every way out of the test, including a failed
            // comparison or a skip.
            ~RestoreMask() { ::umask(mask); }
        } restoreMask{oldMask};
        struct Mutable {
            QString path;
            ~Mutable()
            {
                // The immutable flag is cleared on exit so the temporary program directory can
                // still be removed. The path is set only in the immutable row.
                if (!path.isEmpty())
                    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
            }
        } mutableAgain;
        if (setup == QLatin1String("made")) {
            // The day's copy is made first, and then a third entry is added. The second call must
            // keep the two-entry copy rather than redo it.
            QVERIFY(backUpToday(book.store()).outcome == Daily::Written);
            book.dir.addEntry(QStringLiteral("alice"), QStringLiteral("later"), QStringLiteral("x"), QString());
        } else if (setup == QLatin1String("damaged")) {
            QVERIFY(book.dir.damageTable(QStringLiteral("alice")));
        } else if (setup == QLatin1String("file")) {
            // A plain file takes the name backups, so no folder can be made there.
            book.dir.writeFile(QStringLiteral("backups"), "a file");
        } else if (setup == QLatin1String("immutable")) {
            QVERIFY(QDir(book.dir.path()).mkdir(QStringLiteral("backups")));
            // The folder is made immutable; on file systems without that attribute, the row is
            // skipped.
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), book.folder()}) != 0)
                QSKIP("the file system has no immutable attribute");
            mutableAgain.path = book.folder();
        }
        const DailyResult r = backUpToday(book.store());
        QCOMPARE(int(r.outcome), outcome);
        // The dated path for today is reported for every outcome, failures included.
        QCOMPARE(q(r.path), book.folder() + QStringLiteral("/") + q(datedName(std::time(nullptr))));
        // When the folder is missing or is a plain file, it counts as holding nothing.
        const QStringList inFolder = QFileInfo(book.folder()).isDir() ? filesIn(book.folder()) : QStringList();
        if (outcome == int(Daily::Written) || outcome == int(Daily::AlreadyMade)) {
            QCOMPARE(inFolder, QStringList{q(datedName(std::time(nullptr)))});
            QCOMPARE(modeOf(s(book.folder())), 0700);
            QCOMPARE(modeOf(r.path), 0600);
            // The copy made first stays for the day.
            QCOMPARE(entriesIn(r.path, QStringLiteral("alice")).size(), 2);
        } else {
            // Failing outcomes must leave no file at all in the folder, partial copies included.
            QVERIFY2(inFolder.isEmpty(), qPrintable(inFolder.join(' ')));
        }
        if (setup == QLatin1String("immutable"))
            QCOMPARE(r.copy.failure, CopyFailure::NoAccess);
    }

    // The newest ten sound copies stay; a damaged one among them stays uncounted; older ones and
    // old leftovers go.
    void theNewestSoundCopiesStay()
    {
        Book book;
        QVERIFY(makeFolder(book.store()));
        QStringList names;  // newest first
        // This makes thirteen copies dated 1 to 13 days ago, so names[0] is the newest.
        for (int day = 1; day <= 13; ++day) {
            const std::string path = datedPath(book.store(), daysAgo(day));
            QCOMPARE(copyStore(book.store(), path, std::nullopt).failure, CopyFailure::None);
            names << q(datedName(daysAgo(day)));
        }
        // The copy from two days ago is damaged and must stay without counting toward the ten.
        QVERIFY(damagePage(book.folder() + "/" + names[1], 3));
        const QString oldLeftover = QStringLiteral(".management-2020-01-01.mdb.abc123");
        const QString freshLeftover = QStringLiteral(".management-2099-01-01.mdb.abc123");
        // Both leftovers are empty dot-prefixed files. The old one's times are set to 100000
        // seconds after the epoch, while the fresh one keeps the current time.
        QFile(book.folder() + "/" + oldLeftover).open(QIODevice::WriteOnly);
        QFile(book.folder() + "/" + freshLeftover).open(QIODevice::WriteOnly);
        struct utimbuf old {100000, 100000};
        QCOMPARE(::utime(s(book.folder() + "/" + oldLeftover).c_str(), &old), 0);
        // A file whose name is not in the dated form must be left alone.
        book.dir.writeFile(QStringLiteral("backups/mine.mdb"), "kept by hand");

        prune(book.store());
        // Eleven dated copies stay: ten sound ones (days 1 and 3 to 11) plus the damaged one from
        // day 2. Days 12 and 13 go, along with the old leftover.
        QStringList expected = names.mid(0, 11) << freshLeftover << QStringLiteral("mine.mdb");
        expected.sort();
        QCOMPARE(filesIn(book.folder()), expected);
        // names[1] is damaged, so the newest sound copy is names[0].
        QCOMPARE(q(newestSoundCopy(book.store())), book.folder() + "/" + names[0]);
    }

    void theNewestSoundCopyIsFound_data()
    {
        QTest::addColumn<QList<int>>("damaged");  // of three copies, newest first
        QTest::addColumn<int>("found");           // -1: none
        QTest::newRow("all sound") << QList<int>{} << 0;
        QTest::newRow("newest damaged") << QList<int>{0} << 1;
        QTest::newRow("all damaged") << QList<int>{0, 1, 2} << -1;
        // A list holding only -1 marks the row where no copies are made at all.
        QTest::newRow("no copies") << QList<int>{-1} << -1;
    }
    void theNewestSoundCopyIsFound()
    {
        QFETCH(QList<int>, damaged);
        QFETCH(int, found);
        Book book;
        QVERIFY(makeFolder(book.store()));
        QStringList paths;
        if (damaged != QList<int>{-1}) {
            for (int day = 0; day < 3; ++day) {
                // The copies are dated 2, 3 and 4 days ago, so paths[0] is the newest and the
                // damaged and found indexes count from it.
                paths << q(datedPath(book.store(), daysAgo(day + 2)));
                QCOMPARE(copyStore(book.store(), s(paths.last()), std::nullopt).failure, CopyFailure::None);
            }
        }
        for (int i : damaged)
            if (i >= 0)
                QVERIFY(damagePage(paths[i], 3));
        // An empty path is expected when no sound copy exists.
        QCOMPARE(q(newestSoundCopy(book.store())), found < 0 ? QString() : paths[found]);
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
