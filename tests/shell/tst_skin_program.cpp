// SPDX-License-Identifier: GPL-3.0-or-later
// The built program placing and calling its skin library, run in a child process from a copy of
// the program directory. A Qt plugin in the child answers its message boxes and closes the login
// window once shown, logging both (skin/testing/answer_boxes.cpp).
#include "shell/skin.h"
#include "skin/skin_data.h"
#include "tests/support/skin_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>

namespace {

using namespace testsupport;

const QString kLoginShown = QStringLiteral("window Vorbel账号管家--V5.0");

// A program directory holding a copy of the built program and its store.
struct ProgramDir {
    QTemporaryDir dir;
    int exitCode = -100;
    QStringList answers;  // what the child's plugin saw, in order
    QString record;       // the recording library's lines

    ProgramDir()
    {
        QFile::copy(buildDir() + QStringLiteral("/vorbel"), path(QStringLiteral("vorbel")));
        QFile::copy(buildDir() + QStringLiteral("/management.mdb"), path(QStringLiteral("management.mdb")));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString library() const { return path(QStringLiteral("SkinH_EL.dll")); }

    // Logs go elsewhere, so that the program directory can be made read-only or full.
    QTemporaryDir logs;
    QString log(const QString& name) const { return logs.filePath(name); }
    QString dataHome;

    // `shell`: a command run by sh, in a mount namespace of its own, in place of the program,
    // which it ends by starting ("$0"). Without one the program starts directly.
    bool run(const QString& shell = {})
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("answerboxes"));
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), buildDir() + QStringLiteral("/testing/plugins"));
        env.insert(QStringLiteral("VORBEL_ANSWER_LOG"), log(QStringLiteral("answers.txt")));
        env.insert(QStringLiteral("VORBEL_SKIN_RECORD"), log(QStringLiteral("record.txt")));
        env.insert(QStringLiteral("BUILD"), buildDir());
        // An unwritable folder sends the program to the user's data folder: never the real one.
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.isEmpty() ? log(QStringLiteral("data")) : dataHome);
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(dir.path());
        if (shell.isEmpty())
            child.start(path(QStringLiteral("vorbel")), {});
        else
            child.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-ec"), shell,
                                                    path(QStringLiteral("vorbel"))});
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            return false;
        }
        if (child.exitStatus() != QProcess::NormalExit)
            return false;
        exitCode = child.exitCode();
        answers = QString::fromUtf8(readFile(log(QStringLiteral("answers.txt")))).split(u'\n', Qt::SkipEmptyParts);
        record = QString::fromUtf8(readFile(log(QStringLiteral("record.txt"))));
        return true;
    }
};

}  // namespace

class TestSkinProgram : public QObject {
    Q_OBJECT

private slots:
    void firstRunWritesTheLibraryHidden()
    {
        ProgramDir program;
        QVERIFY(program.run());
        QCOMPARE(program.answers, QStringList{kLoginShown});
        QCOMPARE(program.exitCode, 0);
        QCOMPARE(readFile(program.library()), bytesOf(skin_data::library()));
        const QByteArray attributes = dosAttributes(program.library());

        // The second run finds it and leaves it as it is.
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(program.library()).constData(), &before), 0);
        QVERIFY(program.run());
        QCOMPARE(program.exitCode, 0);
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(program.library()).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

        if (attributes == "unsupported")
            QSKIP("the file system keeps no user attributes");
        QCOMPARE(attributes, QByteArray("0x2"));
        QCOMPARE(dosAttributes(program.library()), QByteArray("0x2"));
    }

    // A library put in the folder by someone else never runs, whatever it does: the program
    // compares the file with its own copy and says it cannot use it.
    void aPlantedLibraryNeverRuns()
    {
        ProgramDir program;
        const QByteArray recorder = readFile(buildDir() + QStringLiteral("/testing/libskin_recorder.so"));
        QVERIFY(writeFile(program.library(), recorder));
        const QByteArray name = QFile::encodeName(program.library());
        QCOMPARE(::chmod(name.constData(), 0700), 0);

        QVERIFY(program.run());
        QCOMPARE(program.record, QString());
        QCOMPARE(program.answers, QStringList{QStringLiteral("box ") + shell::skinFailureText()});
        QCOMPARE(program.exitCode, 255);

        struct stat after {};
        QCOMPARE(::stat(name.constData(), &after), 0);
        QCOMPARE(after.st_mode & 0777, 0700u);
        QCOMPARE(readFile(program.library()), recorder);
    }

    void unusableLibraryEndsTheProgram_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a library") << QByteArray("MZ\x90\x00 this is no ELF file", 26);
        QTest::newRow("cut off") << bytesOf(skin_data::library()).left(8192);
        QTest::newRow("no entry point")
            << readFile(buildDir() + QStringLiteral("/testing/plugins/generic/libanswer_boxes.so"));
    }
    void unusableLibraryEndsTheProgram()
    {
        QFETCH(QByteArray, content);
        ProgramDir program;
        QVERIFY(writeFile(program.library(), content));
        QVERIFY(program.run());
        // The message, then the end: the login window never shows.
        QCOMPARE(program.answers, QStringList{QStringLiteral("box ") + shell::skinFailureText()});
        QCOMPARE(program.exitCode, 255);
        QCOMPARE(readFile(program.library()), content);
    }

    // The library cannot be written beside the program: the copy the program carries is used.
    void aFolderWithoutRoomStillGetsTheSkin_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("read-only mount") << "read-only";
        QTest::newRow("immutable folder") << "immutable";
        QTest::newRow("full disk") << "full";
    }
    void aFolderWithoutRoomStillGetsTheSkin()
    {
        QFETCH(QString, folder);
        ProgramDir program;
        // A copy that cannot write its own folder opens the store beside it; were it to turn to the
        // user's data folder, that folder lies inside the program's, and has no room either.
        program.dataHome = program.path(QStringLiteral("data"));
        const QString dataFolder = program.dataHome + QStringLiteral("/vorbel");
        QVERIFY(QDir().mkpath(dataFolder));
        QVERIFY(QFile::copy(buildDir() + QStringLiteral("/management.mdb"), dataFolder + QStringLiteral("/management.mdb")));
        // Only a mount needs a namespace of its own: the immutable folder runs the program as it is.
        QString shell;
        if (folder == QLatin1String("read-only")) {
            if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-ec"),
                                                              QStringLiteral("mount --bind \"$0\" \"$0\"; mount -o remount,ro,bind \"$0\" \"$0\""),
                                                              program.dir.path()})
                != 0)
                QSKIP("no read-only bind mount here");
            shell = QStringLiteral("d=$(dirname \"$0\"); mount --bind \"$d\" \"$d\"; mount -o remount,ro,bind \"$d\" \"$d\"; exec \"$0\"");
        } else if (folder == QLatin1String("full")) {
            // A small file system over the folder, holding the program and its store, filled to the last block.
            shell = QStringLiteral(
                "d=$(dirname \"$0\"); mount -t tmpfs -o size=4m tmpfs \"$d\"; cp \"$BUILD/vorbel\" \"$BUILD/management.mdb\" \"$d/\"; "
                "cat /dev/zero > \"$d/filler\" 2>/dev/null || true; exec \"$0\"");
            if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-ec"),
                                                              QStringLiteral("mount -t tmpfs -o size=4m tmpfs \"$0\""), program.dir.path()})
                != 0)
                QSKIP("no file system can be mounted here");
        }
        struct Immutable {
            QStringList paths;
            ~Immutable()
            {
                for (const QString& path : paths)
                    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
            }
        } immutable;
        if (folder == QLatin1String("immutable")) {
            for (const QString& path : {program.dir.path(), dataFolder}) {
                if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) != 0)
                    QSKIP("the file system has no immutable attribute");
                immutable.paths << path;
            }
        }

        QVERIFY(program.run(shell));
        QVERIFY2(!program.answers.contains(QStringLiteral("box ") + shell::skinFailureText()), qPrintable(program.answers.join(u'\n')));
        QVERIFY(program.answers.contains(kLoginShown));
        QCOMPARE(program.exitCode, 0);
        QVERIFY(!QFile::exists(program.library()));
        QVERIFY(!QFile::exists(dataFolder + QStringLiteral("/SkinH_EL.dll")));
    }
};

QTEST_MAIN(TestSkinProgram)
#include "tst_skin_program.moc"
