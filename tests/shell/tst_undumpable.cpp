// SPDX-License-Identifier: GPL-3.0-or-later
// The running program cannot be dumped, as seen from outside: a process that is not dumpable has
// the files in its /proc/<pid> owned by root whatever user it runs as, and its memory cannot be opened
// by another process of that user.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

// The owner of /proc/<pid>/status (the folder itself keeps the process's user), or -1 when the
// process is gone.
long ownerOf(qint64 pid)
{
    struct stat st {};
    return ::stat(QByteArray("/proc/" + QByteArray::number(pid) + "/status").constData(), &st) == 0 ? long(st.st_uid)
                                                                                                    : -1;
}

// True when what the process shows from outside says it may be dumped.
bool dumpableFromOutside(qint64 pid)
{
    if (::geteuid() == 0)
        return ownerOf(pid) == long(kNobody);
    const int fd = ::open(QByteArray("/proc/" + QByteArray::number(pid) + "/mem").constData(), O_RDONLY);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

// Every folder on the way to it is open to other users (a file: readable by them too).
bool openToEveryone(const QString& path)
{
    for (QFileInfo f(path); f.filePath() != QLatin1String("/"); f = QFileInfo(f.path())) {
        struct stat st {};
        if (::stat(QFile::encodeName(f.filePath()).constData(), &st) != 0)
            return false;
        if (!(st.st_mode & (S_ISDIR(st.st_mode) ? S_IXOTH : S_IROTH)))
            return false;
    }
    return true;
}

// The soft and hard core-size limits as /proc/<pid>/limits gives them ("0 0" for none).
QString coreLimits(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromLatin1(limits.readAll()).split('\n'))
        if (line.startsWith(QLatin1String("Max core file size"))) {
            const QStringList parts = line.mid(26).split(' ', Qt::SkipEmptyParts);
            return parts.size() >= 2 ? parts[0] + ' ' + parts[1] : QString();
        }
    return {};
}

}  // namespace

class TestUndumpable : public QObject {
    Q_OBJECT

private slots:
    void theProgramCannotBeDumped_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("dumpable");
        // The probe itself: a plain process of the same user reads as dumpable.
        QTest::newRow("a plain process") << "/bin/sh" << QStringList{"-c", "echo ready; exec sleep 30"} << true;
        QTest::newRow("vorbel") << "vorbel" << QStringList{} << false;
        // Each waits on its standard input: a new user's password, the text to serve.
        QTest::newRow("vorbel-cli") << "vorbel-cli" << QStringList{"useradd", "probe_user"} << false;
        QTest::newRow("vorbel-cli-clip") << "vorbel-cli-clip" << QStringList{"30", "plain"} << false;
    }
    void theProgramCannotBeDumped()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, dumpable);
        const bool root = ::geteuid() == 0;
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("run")));
        QStringList owned{home.path(), home.filePath(QStringLiteral("run"))};
        if (!program.startsWith('/')) {
            // A copy inside the folder its user owns, readable by that user (an unreadable program
            // is made undumpable by the kernel itself): the build folder may be closed to others.
            const QString copy = home.filePath(program);
            QVERIFY(QFile::copy(qEnvironmentVariable("VORBEL_BUILD_DIR") + '/' + program, copy));
            QCOMPARE(::chmod(QFile::encodeName(copy).constData(), 0755), 0);
            program = copy;
            owned << copy;
            if (QFileInfo(copy).fileName() == QLatin1String("vorbel-cli")) {
                // vorbel-cli asks for nothing without a store beside it.
                const QString store = home.filePath(QStringLiteral("management.mdb"));
                QVERIFY(QFile::copy(qEnvironmentVariable("VORBEL_BUILD_DIR") + QStringLiteral("/management.mdb"), store));
                owned << store;
            }
        }
        if (root) {
            for (const QString& p : owned)
                QCOMPARE(::chown(QFile::encodeName(p).constData(), kNobody, kNobody), 0);
            if (!openToEveryone(QFileInfo(home.path()).path()))
                QSKIP("the temporary folder lies in a folder other users cannot enter (see TMPDIR)");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(home.path());
        if (root) {
            // Run as another user, so that the owner of its /proc files tells.
            child.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                    ::_exit(127);
            });
        }
        child.start(program, arguments);
        QVERIFY(child.waitForStarted());
        struct Stop {
            QProcess& p;
            ~Stop()
            {
                p.kill();
                p.waitForFinished();
            }
        } stop{child};
        const qint64 pid = child.processId();
        if (dumpable) {
            QVERIFY(child.waitForReadyRead(10000));
            QVERIFY(dumpableFromOutside(pid));
        } else {
            // The switch is the first thing the program does; a few moments at most.
            QTRY_VERIFY_WITH_TIMEOUT(!dumpableFromOutside(pid) && child.state() == QProcess::Running, 10000);
            QTest::qWait(300);
            QCOMPARE(child.state(), QProcess::Running);
            QVERIFY(!dumpableFromOutside(pid));
            QCOMPARE(coreLimits(pid), QStringLiteral("0 0"));
        }
    }
};

QTEST_GUILESS_MAIN(TestUndumpable)
#include "tst_undumpable.moc"
