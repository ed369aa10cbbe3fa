// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk, met by every vorbel-cli command that writes: said in the locale's words, exit status
// 3, and the store as it was.
#include "tests/cli/cli_run.h"
#include "tests/support/program_dir.h"
#include "tests/support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using clitest::dumpStore;
using clitest::runCli;

class TestFullDisk : public QObject {
    Q_OBJECT

private slots:
    // Crosses six writing commands with two locales, giving twelve rows named by command and
    // language.
    void everyWritingCommandSaysSo_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("args");  // FILE: a file to import
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("said");  // %1: the store's path
        const struct {
            const char* name;
            QStringList args;
            QByteArray input;
        } commands[] = {
            {"add", {"add", "alice", "--account", "new", "--note", "n"}, "pw-a\nnp\nnp\n"},
            {"edit", {"edit", "alice", "1", "--note", "changed"}, "pw-a\n"},
            {"passwd", {"passwd", "alice"}, "pw-a\nnew\nnew\n"},
            {"useradd", {"useradd", "carol"}, "pw-c\npw-c\n"},
            {"protect", {"protect", "alice"}, "pw-a\nnew-a\nnew-a\n"},
            {"import", {"import", "alice", "FILE"}, "pw-a\n"},
        };
        const struct {
            const char* name;
            const char* lang;
            QString said;
        } languages[] = {
            {"English", "C.UTF-8",
             QStringLiteral("The disk is full; the store could not be written: %1; free some space and try again\n")},
            {"Chinese", "zh_CN.UTF-8", QStringLiteral("磁盘已满，未能写入数据库文件：%1，请腾出磁盘空间后再试\n")},
        };
        for (const auto& l : languages)
            for (const auto& c : commands)
                QTest::addRow("%s, %s", c.name, l.name) << QString::fromLatin1(l.lang) << c.args << c.input << l.said;
    }

    void everyWritingCommandSaysSo()
    {
        QFETCH(QString, lang);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, said);

        testsupport::ProgramDir dir;
        dir.addUser(QStringLiteral("alice"), QStringLiteral("pw-a"));
        dir.addEntry(QStringLiteral("alice"), QStringLiteral("mail"), QStringLiteral("m-pw"), QStringLiteral("work"));
        const QString path = QString::fromStdString(dir.storePath());
        // The raw bytes are kept so the store can be written again once the small file system is
        // in place at dir.path().
        const QByteArray store = dir.readFile(QFileInfo(path).fileName());
        const QString before = dumpStore(dir.storePath());

        QTemporaryDir elsewhere;
        const QString file = elsewhere.filePath(QStringLiteral("import.csv"));
        // The import file sits in a temporary directory apart from the small disk.
        QFile::copy(qEnvironmentVariable("VORBEL_SOURCE_DIR") + QStringLiteral("/tests/formats/fixtures/bitwarden.csv"),
                    file);
        args.replaceInStrings(QStringLiteral("FILE"), file);

        const testsupport::SmallDisk disk(dir.path());
        // Where no file system can be mounted the test is skipped, not failed.
        if (!disk.mounted()) QSKIP("no file system can be mounted here");
        {
            QFile f(path);
            // The store is written back in full and flushed before the filler takes the remaining
            // space.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(store) == store.size() && f.flush());
            f.close();
            QFile filler(dir.file(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // Writes 4096-byte blocks until a write or flush falls short, so the disk is full
            // before the command runs.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }

        // lang sets the child's locale, which picks the wording checked next.
        const clitest::Ran r = runCli(path, args, input, lang);
        QVERIFY(!r.crashed);
        // Standard error must be exactly the locale's sentence, with the store's path in native
        // separators.
        QCOMPARE(r.err, said.arg(QDir::toNativeSeparators(path)));
        QCOMPARE(r.status, 3);
        // The dump must equal the one taken before filling, so a write that failed left no partial
        // change.
        QCOMPARE(dumpStore(dir.storePath()), before);
    }
};

QTEST_MAIN(TestFullDisk)
#include "tst_full_disk.moc"
