// SPDX-License-Identifier: GPL-3.0-or-later
// Two computers sharing one book through Syncthing: two real instances on loopback, each keeping a
// data folder of its own, with vorbel-cli working on each folder. Skipped where syncthing cannot run.
#include "tests/cli/cli_run.h"
#include "tests/support/program_dir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using clitest::runCli;

namespace {

// A port nobody listens on just now, on loopback.
int freePort()
{
    // Binding to port 0 lets the kernel choose a free loopback port, and getsockname reads which
    // one it chose; if any call fails, port stays 0. The socket is closed so that syncthing can
    // bind the port later.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// home is the syncthing configuration directory, folder is the shared data folder that holds the
// store, and id is the device ID read from "generate". process stays null while the instance is
// not running.
struct Instance {
    QString name, home, folder, id;
    int port = 0;
    std::unique_ptr<QProcess> process;

    QString store() const { return folder + "/management.mdb"; }
};

// Used for both "generate" and "serve", so each instance always runs with its own HOME and the
// same three ST variables.
QProcessEnvironment quietEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("STNODEFAULTFOLDER", "1");
    env.insert("STNOUPGRADE", "1");
    env.insert("STNORESTART", "1");
    env.insert("HOME", home);  // nothing of the user's own Syncthing is touched
    return env;
}

QString config(const Instance& self, const Instance& peer)
{
    const auto device = [](const Instance& i) {
        return QString("  <device id=\"%1\" name=\"%2\" compression=\"metadata\" introducer=\"false\">\n"
                       "    <address>tcp://127.0.0.1:%3</address>\n  </device>\n")
            .arg(i.id, i.name)
            .arg(i.port);
    };
    return QString("<configuration version=\"36\">\n"
                   "  <folder id=\"vorbel\" label=\"vorbel\" path=\"%1\" type=\"sendreceive\" rescanIntervalS=\"2\" "
                   "fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\" ignorePerms=\"false\" autoNormalize=\"true\">\n"
                   "    <device id=\"%2\"></device>\n    <device id=\"%3\"></device>\n"
                   "    <minDiskFree unit=\"%\">0</minDiskFree>\n    <markerName>.stfolder</markerName>\n"
                   "  </folder>\n%4%5"
                   "  <gui enabled=\"false\"></gui>\n"
                   "  <options>\n"
                   "    <listenAddress>tcp://127.0.0.1:%6</listenAddress>\n"
                   "    <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
                   "    <localAnnounceEnabled>false</localAnnounceEnabled>\n"
                   "    <relaysEnabled>false</relaysEnabled>\n"
                   "    <natEnabled>false</natEnabled>\n"
                   "    <startBrowser>false</startBrowser>\n"
                   "    <urAccepted>-1</urAccepted>\n"
                   "    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
                   "    <crashReportingEnabled>false</crashReportingEnabled>\n"
                   "    <minHomeDiskFree unit=\"%\">0</minHomeDiskFree>\n"
                   "    <reconnectionIntervalS>1</reconnectionIntervalS>\n"
                   "  </options>\n</configuration>\n")
        .arg(self.folder, self.id, peer.id, device(self), device(peer))
        .arg(self.port);
}

// Every user with the password and every entry, in a fixed order.
QString rows(const QString& store)
{
    // Sorting the lines makes the comparison independent of the order in which each copy lists its
    // entries.
    QStringList lines = clitest::dumpStore(store.toStdString()).split('\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        if (line.startsWith('\t'))
            line = line.section('\t', 2);  // entry numbers are each copy's own
    lines.sort();
    return lines.join('\n');
}

// bob's book as rows() gives it.
QString book(QStringList entries)
{
    // Adds bob's own line and sorts the same way rows() does; book({"e1\tnew\t"}) matches a store
    // where bob has only e1, with password new and an empty note.
    entries << "bob\tpw";
    entries.sort();
    return entries.join('\n');
}

// Returns 0 when stat fails. A changed inode shows that the path now names a new file, not the old
// one rewritten.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

class TestSyncthing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void twoComputers();

private:
    bool start(Instance& i);
    void stop(Instance& i);
    // Runs vorbel-cli once on each side (which folds in what the other sent) until both stores
    // hold `expected`, or the time is up.
    bool settle(const QString& expected, int seconds);

    // Holds both instances' homes and data folders, and is removed together with them.
    QTemporaryDir root_;
    Instance a_, b_;
    QString syncthing_;
};

// The first loop gets both IDs and ports before the second loop writes any config, because each
// config names its peer's ID and port.
void TestSyncthing::initTestCase()
{
    syncthing_ = QStandardPaths::findExecutable("syncthing");
    if (syncthing_.isEmpty())
        QSKIP("syncthing is not installed (Debian package syncthing); the two-computer test is skipped");
    for (Instance* i : {&a_, &b_}) {
        i->name = i == &a_ ? "a" : "b";
        i->home = root_.filePath(i->name + "-home");
        i->folder = root_.filePath(i->name + "-data");
        QDir().mkpath(i->folder);
        QProcess gen;
        gen.setProcessEnvironment(quietEnvironment(i->home));
        gen.setProcessChannelMode(QProcess::MergedChannels);
        gen.start(syncthing_, {"generate", "--home=" + i->home});
        if (!gen.waitForFinished(60000) || gen.exitCode() != 0)
            QSKIP("syncthing cannot run here (generate failed); the two-computer test is skipped");
        // The device ID is taken from the output as eight groups of seven letters or digits joined
        // by hyphens.
        const QRegularExpressionMatch m =
            QRegularExpression("([A-Z0-9]{7}-){7}[A-Z0-9]{7}").match(QString::fromUtf8(gen.readAll()));
        if (!m.hasMatch())
            QSKIP("syncthing gave no device ID; the two-computer test is skipped");
        i->id = m.captured(0);
        i->port = freePort();
    }
    for (Instance* i : {&a_, &b_}) {
        QFile f(i->home + "/config.xml");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(config(*i, i == &a_ ? b_ : a_).toUtf8());
    }
}

// Runs after each test function, even one that failed, so no syncthing is left running; stopping
// an instance that is not running does nothing.
void TestSyncthing::cleanup()
{
    stop(a_);
    stop(b_);
}

bool TestSyncthing::start(Instance& i)
{
    i.process = std::make_unique<QProcess>();
    i.process->setProcessEnvironment(quietEnvironment(i.home));
    i.process->setProcessChannelMode(QProcess::MergedChannels);
    i.process->start(syncthing_, {"serve", "--home=" + i.home, "--no-browser", "--no-restart", "--no-upgrade"});
    // This only waits for the process to be launched; whether the peers connect is found out by
    // settle().
    return i.process->waitForStarted(10000);
}

void TestSyncthing::stop(Instance& i)
{
    if (!i.process)
        return;
    // Asks the process to end first, kills it after 10 s if it has not, and waits again so it has
    // exited before the QProcess is destroyed.
    i.process->terminate();
    if (!i.process->waitForFinished(10000))
        i.process->kill();
    i.process->waitForFinished(5000);
    i.process.reset();
}

bool TestSyncthing::settle(const QString& expected, int seconds)
{
    QDeadlineTimer deadline(seconds * 1000);
    while (!deadline.hasExpired()) {
        // "users" needs no standard input; it is the run that folds in what the other side sent.
        for (const Instance* i : {&a_, &b_})
            runCli(i->store(), {"users"});
        // Both stores must match in the same round, not one after the other.
        if (rows(a_.store()) == expected && rows(b_.store()) == expected)
            return true;
        QThread::msleep(500);
    }
    // On timeout, both sides and the expected rows are printed to show where they differ.
    qWarning().noquote() << "a:\n" << rows(a_.store()) << "\nb:\n" << rows(b_.store()) << "\nwanted:\n" << expected;
    return false;
}

void TestSyncthing::twoComputers()
{
    // The same store on both computers: bob with e1 and e2.
    testsupport::ProgramDir seed;
    seed.addUser("bob", "pw");
    // The standard input carries bob's password, then the new entry's password twice.
    QCOMPARE(runCli(QString::fromStdString(seed.storePath()), {"add", "bob", "--account", "e1"}, "pw\np1\np1\n").status, 0);
    QCOMPARE(runCli(QString::fromStdString(seed.storePath()), {"add", "bob", "--account", "e2"}, "pw\np2\np2\n").status, 0);
    for (const Instance* i : {&a_, &b_}) {
        // The .stfolder marker matches the markerName in config(), and each copy of the store is
        // made mode 0600.
        QDir(i->folder).mkdir(".stfolder");
        QVERIFY(QFile::copy(QString::fromStdString(seed.storePath()), i->store()));
        QFile(i->store()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    // Both folders hold byte-identical copies, so a's rows are what both sides must still show
    // once syncthing is running.
    const QString first = rows(a_.store());
    QVERIFY(start(a_) && start(b_));
    QVERIFY(settle(first, 60));
    // Each folder keeps its backups and journal to itself.
    {
        QFile ignore(a_.folder + "/.stignore");
        QVERIFY(ignore.open(QIODevice::ReadOnly));
        // After the first settle, a's folder has a .stignore containing a /backups line.
        QVERIFY(ignore.readAll().contains("/backups\n"));
    }

    // Apart: b's Syncthing stopped. a adds one and deletes e2; b adds one and changes e1's password.
    stop(b_);
    QCOMPARE(runCli(a_.store(), {"add", "bob", "--account", "from a"}, "pw\npa\npa\n").status, 0);
    QCOMPARE(runCli(a_.store(), {"rm", "bob", "e2", "--yes"}, "pw\n").status, 0);
    QCOMPARE(runCli(b_.store(), {"add", "bob", "--account", "from b"}, "pw\npb\npb\n").status, 0);
    QCOMPARE(runCli(b_.store(), {"edit", "bob", "e1", "--password"}, "pw\nnew\nnew\n").status, 0);
    QVERIFY(start(b_));
    // e2 is gone through a's delete, e1 has b's new password, and both additions are present.
    QVERIFY(settle(book({"e1\tnew\t", "from a\tpa\t", "from b\tpb\t"}), 120));

    // A vorbel-cli signed in on a while the other side's change replaces a's file.
    const ino_t before = inodeOf(a_.store());
    QProcess cli;
    // This run gets only bob's password for now, so it stays signed in, waiting for the new
    // entry's password, while b's change travels to a.
    cli.start(qEnvironmentVariable("VORBEL_BUILD_DIR") + "/vorbel-cli",
              {"--store", a_.store(), "add", "bob", "--account", "while replaced"});
    QVERIFY(cli.waitForStarted());
    cli.write("pw\n");
    QCOMPARE(runCli(b_.store(), {"add", "bob", "--account", "from b again"}, "pw\nb2\nb2\n").status, 0);
    QDeadlineTimer replaced(60000);
    // Waits up to 60 s for a's store path to name a new file.
    while (inodeOf(a_.store()) == before && !replaced.hasExpired())
        QThread::msleep(200);
    QVERIFY2(inodeOf(a_.store()) != before, "Syncthing did not replace a's file");
    // The entry's password, given twice, after the file has been replaced; the final settle
    // expects "while replaced" on both sides alongside "from b again".
    cli.write("w\nw\n");
    cli.closeWriteChannel();
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY(settle(book({"e1\tnew\t", "from a\tpa\t", "from b\tpb\t", "from b again\tb2\t", "while replaced\tw\t"}),
                   120));
}

QTEST_GUILESS_MAIN(TestSyncthing)
#include "tst_syncthing.moc"
