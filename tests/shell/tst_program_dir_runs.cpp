// SPDX-License-Identifier: GPL-3.0-or-later
// The built programs finding their store, run in child processes: from a folder whose name is not
// valid UTF-8, from a read-only folder holding a store, and as an ordinary user from a folder that
// user cannot write (the last two through both front ends: the windows, and vorbel-cli listing the
// users). A Qt plugin in the windows' child closes the login window once shown and answers message
// boxes, logging both (skin/testing/answer_boxes.cpp).
#include "shell/skin.h"
#include "skin/skin_data.h"
#include "store/statements.h"
#include "store/store.h"
#include "tests/support/skin_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace testsupport;

const QString kLoginShown = QStringLiteral("window Vorbel账号管家--V5.0");
// 账户 in GBK: not valid UTF-8, as an unzipped Chinese archive leaves a folder name.
const std::string kGbkName = "\xd5\xcb\xbb\xa7";

std::string bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool copyFile(const QString& from, const std::string& to, mode_t mode)
{
    const QByteArray content = readFile(from);
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0 || content.isEmpty()) return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok && ::chmod(to.c_str(), mode) == 0;
}

// Names in a folder, as bytes, sorted.
QList<QByteArray> namesIn(const std::string& folder)
{
    QList<QByteArray> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names << e->d_name;
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// QTemporaryDir cannot name what lies in a folder whose name is no valid text; this removes it.
struct RemovedAtEnd {
    std::string folder;
    ~RemovedAtEnd()
    {
        for (const QByteArray& name : namesIn(folder)) ::unlink((folder + "/" + name.toStdString()).c_str());
        ::rmdir(folder.c_str());
    }
};

struct stat statOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

QStringList answersIn(const QString& log)
{
    return QString::fromUtf8(readFile(log)).split(u'\n', Qt::SkipEmptyParts);
}

int usersIn(const std::string& storeFile)
{
    store::Connection c;
    if (!c.open(storeFile, store::kDatabasePassword)) return -1;
    return std::stoi(store::readAsText(c.query("select count(*) as n from management").read("n")));
}

// Runs program (through prefix, when given) with the answering plugin from pluginDir; the exit
// code, or -100 when it crashed or hung. vorbel-cli is given args and its output kept in out.
int run(const QString& program, const QStringList& prefix, const QString& pluginDir, const QString& home,
        const QString& log, const QString& workingDir, const QStringList& args = {}, QString* out = nullptr)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("answerboxes"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), pluginDir);
    env.insert(QStringLiteral("VORBEL_ANSWER_LOG"), log);
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    if (out != nullptr) env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(workingDir);
    if (prefix.isEmpty()) child.start(program, args);
    else child.start(prefix.first(), prefix.mid(1) + QStringList{program} + args);
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return -100;
    }
    if (out != nullptr) *out = QString::fromUtf8(child.readAllStandardOutput());
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -100;
}

// The two front ends as table rows: the windows, or vorbel-cli listing the users.
const QString kWindows = QStringLiteral("vorbel");
const QString kCli = QStringLiteral("vorbel-cli");

void addFrontEndRows(const char* what)
{
    QTest::newRow(qPrintable(QStringLiteral("%1, the windows").arg(QLatin1String(what)))) << kWindows;
    QTest::newRow(qPrintable(QStringLiteral("%1, vorbel-cli").arg(QLatin1String(what)))) << kCli;
}

// Starts the front end from program's folder; the windows say what they showed in log, vorbel-cli
// lists the users in out.
int start(const QString& frontEnd, const QString& folder, const QStringList& prefix, const QString& pluginDir,
          const QString& home, const QString& log, const QString& workingDir, QString* out)
{
    const QString program = folder + QLatin1Char('/') + frontEnd;
    if (frontEnd == kWindows) return run(program, prefix, pluginDir, home, log, workingDir);
    return run(program, prefix, pluginDir, home, log, workingDir, {QStringLiteral("users")}, out);
}

}  // namespace

class TestProgramDirRuns : public QObject {
    Q_OBJECT

private slots:
    // The program is started through a link with a valid name; its directory is the folder the
    // executable really lies in, named by bytes that are no UTF-8. (The windows only: vorbel-cli
    // carries the store's path as text.)
    void folderNamedInGbk()
    {
        QTemporaryDir root;
        const std::string folder = bytes(root.path()) + "/" + kGbkName;
        QCOMPARE(::mkdir(folder.c_str(), 0755), 0);
        const RemovedAtEnd cleanup{folder};
        QVERIFY(copyFile(buildDir() + QStringLiteral("/vorbel"), folder + "/vorbel", 0755));
        QVERIFY(copyFile(buildDir() + QStringLiteral("/management.mdb"), folder + "/management.mdb", 0600));
        QCOMPARE(::symlink((folder + "/vorbel").c_str(), bytes(root.filePath(QStringLiteral("start"))).c_str()), 0);
        QVERIFY(QDir().mkdir(root.filePath(QStringLiteral("home"))));
        const QString log = root.filePath(QStringLiteral("answers.txt"));

        QCOMPARE(run(root.filePath(QStringLiteral("start")), {}, buildDir() + QStringLiteral("/testing/plugins"),
                     root.filePath(QStringLiteral("home")), log, root.path()),
                 0);
        // The store beside it opened (no message), the library went beside it, nothing elsewhere.
        QCOMPARE(answersIn(log), QStringList{kLoginShown});
        QCOMPARE(namesIn(folder), (QList<QByteArray>{"SkinH_EL.dll", "management.mdb", "vorbel"}));
        QCOMPARE(namesIn(bytes(root.path())),
                 (QList<QByteArray>{"answers.txt", "home", "start", QByteArray::fromStdString(kGbkName)}));
        QVERIFY(!namesIn(bytes(root.filePath(QStringLiteral("home")))).contains(".local"));
        const int fd = ::open((folder + "/SkinH_EL.dll").c_str(), O_RDONLY);
        QFile library;
        QVERIFY(fd >= 0 && library.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        QCOMPARE(library.readAll(), bytesOf(skin_data::library()));
    }

    // A read-only stick or share with the book on it: the program opens that book, read-only,
    // never a new empty one in the user's data folder.
    void aReadOnlyFolderKeepsItsStore_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("frontEnd");
        QTest::newRow("immutable folder, the windows") << "immutable" << kWindows;
        QTest::newRow("immutable folder, vorbel-cli") << "immutable" << kCli;
        QTest::newRow("read-only mount, the windows") << "mount" << kWindows;
        QTest::newRow("read-only mount, vorbel-cli") << "mount" << kCli;
    }
    void aReadOnlyFolderKeepsItsStore()
    {
        QFETCH(QString, how);
        QFETCH(QString, frontEnd);
        QTemporaryDir root;
        const QString app = root.filePath(QStringLiteral("app"));
        const QString home = root.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(app) && QDir().mkpath(home));
        QVERIFY(copyFile(buildDir() + QLatin1Char('/') + frontEnd, bytes(app) + "/" + frontEnd.toStdString(), 0755));
        const std::string storeFile = bytes(app) + "/management.mdb";
        QVERIFY(copyFile(buildDir() + QStringLiteral("/management.mdb"), storeFile, 0600));
        {
            store::Connection c;
            QVERIFY(c.open(storeFile, store::kDatabasePassword));
            QVERIFY(c.execute(store::sql::userInsert("alice", "1", "1")).ok);
        }
        const QByteArray storeBefore = readFile(QFile::decodeName(QByteArray::fromStdString(storeFile)));

        QStringList prefix;
        struct Immutable {
            QString path;
            ~Immutable()
            {
                if (!path.isEmpty()) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
            }
        } immutable;
        if (how == QLatin1String("immutable")) {
            if (QStandardPaths::findExecutable(QStringLiteral("chattr")).isEmpty()
                || QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), app}) != 0)
                QSKIP("the file system has no immutable attribute");
            immutable.path = app;
        } else {
            const QString script = QStringLiteral("d=$(dirname \"$0\"); mount --bind \"$d\" \"$d\"; "
                                                  "mount -o remount,ro,bind \"$d\" \"$d\"; exec \"$0\" \"$@\"");
            if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()
                || QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-ec"),
                                                                 QStringLiteral("mount --bind \"$0\" \"$0\"; mount -o remount,ro,bind \"$0\" \"$0\""), app})
                       != 0)
                QSKIP("no read-only bind mount here");
            prefix = {QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-ec"), script};
        }
        QVERIFY(::access(bytes(app).c_str(), W_OK) != 0 || how == QLatin1String("mount"));

        const QString log = root.filePath(QStringLiteral("answers.txt"));
        QString listed;
        QCOMPARE(start(frontEnd, app, prefix, buildDir() + QStringLiteral("/testing/plugins"), home, log, root.path(),
                       &listed),
                 0);
        if (frontEnd == kWindows)
            QVERIFY2(answersIn(log).contains(kLoginShown), qPrintable(answersIn(log).join(u'\n')));
        else
            QCOMPARE(listed, QStringLiteral("alice\n"));
        QVERIFY(!namesIn(bytes(home)).contains(".local"));
        QCOMPARE(namesIn(bytes(app)), (QList<QByteArray>{"management.mdb", frontEnd.toUtf8()}));
        QCOMPARE(readFile(QFile::decodeName(QByteArray::fromStdString(storeFile))), storeBefore);
        QCOMPARE(usersIn(storeFile), 1);
    }

    // An installed copy: the folder belongs to root, the user is nobody. The first start makes the
    // user's data folder with the empty store and the library; a later start keeps that store.
    void ordinaryUserInAnUnwritableFolder_data()
    {
        QTest::addColumn<QString>("frontEnd");
        addFrontEndRows("installed copy, no store yet");
    }
    void ordinaryUserInAnUnwritableFolder()
    {
        QFETCH(QString, frontEnd);
        if (::getuid() != 0) QSKIP("needs root to start the program as another user");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        const passwd* nobody = ::getpwnam("nobody");
        if (setpriv.isEmpty() || nobody == nullptr) QSKIP("no setpriv or no user nobody");
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;

        QTemporaryDir root;
        QCOMPARE(::chmod(bytes(root.path()).c_str(), 0755), 0);
        const QString app = root.filePath(QStringLiteral("app"));
        const QString plugins = root.filePath(QStringLiteral("plugins"));
        const QString home = root.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(app) && QDir().mkpath(plugins + QStringLiteral("/generic")) && QDir().mkpath(home));
        QVERIFY(copyFile(buildDir() + QLatin1Char('/') + frontEnd, bytes(app) + "/" + frontEnd.toStdString(), 0755));
        QVERIFY(copyFile(buildDir() + QStringLiteral("/testing/plugins/generic/libanswer_boxes.so"),
                         bytes(plugins) + "/generic/libanswer_boxes.so", 0755));
        QCOMPARE(::chmod(bytes(app).c_str(), 0755), 0);
        QCOMPARE(::chmod(bytes(plugins).c_str(), 0755), 0);
        QCOMPARE(::chmod(bytes(plugins + QStringLiteral("/generic")).c_str(), 0755), 0);
        QCOMPARE(::chown(bytes(home).c_str(), uid, gid), 0);
        QCOMPARE(::chmod(bytes(home).c_str(), 0700), 0);

        const QStringList asNobody{setpriv, QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                                   QStringLiteral("--clear-groups")};
        const QString log = home + QStringLiteral("/answers.txt");
        QString listed;
        QCOMPARE(start(frontEnd, app, asNobody, plugins, home, log, home, &listed), 0);
        if (frontEnd == kWindows) QCOMPARE(answersIn(log), QStringList{kLoginShown});
        else QCOMPARE(listed, QString());

        const std::string data = bytes(home) + "/.local/share/vorbel";
        QCOMPARE(namesIn(bytes(app)), QList<QByteArray>{frontEnd.toUtf8()});
        // vorbel-cli has no skin: the store, and the backups folder where it keeps this computer's
        // own record of the store from its first open.
        QCOMPARE(namesIn(data), frontEnd == kWindows ? (QList<QByteArray>{"SkinH_EL.dll", "management.mdb"})
                                                     : (QList<QByteArray>{"backups", "management.mdb"}));
        const struct stat folder = statOf(data);
        QCOMPARE(folder.st_mode & 07777, 0700u);
        QCOMPARE(folder.st_uid, uid);
        const std::string storeFile = data + "/management.mdb";
        const struct stat storeStat = statOf(storeFile);
        QCOMPARE(storeStat.st_mode & 07777, 0600u);
        QCOMPARE(storeStat.st_uid, uid);
        QCOMPARE(usersIn(storeFile), 0);

        // The user's store, once it holds something, is what the next start opens.
        {
            store::Connection c;
            QVERIFY(c.open(storeFile, store::kDatabasePassword));
            QVERIFY(c.execute(store::sql::userInsert("alice", "1", "1")).ok);
        }
        QFile::remove(log);
        QCOMPARE(start(frontEnd, app, asNobody, plugins, home, log, home, &listed), 0);
        if (frontEnd == kWindows) QCOMPARE(answersIn(log), QStringList{kLoginShown});
        else QCOMPARE(listed, QStringLiteral("alice\n"));
        QCOMPARE(usersIn(storeFile), 1);
        QCOMPARE(namesIn(bytes(app)), QList<QByteArray>{frontEnd.toUtf8()});
    }
};

QTEST_MAIN(TestProgramDirRuns)
#include "tst_program_dir_runs.moc"
