// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps its store, skin.ini and skin library, and the modes of the files it
// creates there.
#include "shell/program_dir.h"
#include "signin/login_window.h"
#include "store/new_store.h"
#include "store/store.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

// "@" stands for the test's temporary root.
std::string rooted(const QTemporaryDir& root, const QByteArray& path)
{
    // Only a leading "@" is replaced, using the root's path in file-name encoding so the result
    // compares byte for byte with what the code builds. For example, with root /tmp/abc,
    // "@/usb/vorbel" becomes "/tmp/abc/usb/vorbel". An empty path stays empty, so an "unknown"
    // expectation compares as the empty string.
    std::string s = path.toStdString();
    if (s.rfind('@', 0) == 0) s.replace(0, 1, QFile::encodeName(root.path()).toStdString());
    return s;
}

// Keeps the permission bits, including the setuid, setgid and sticky bits.
unsigned modeOf(const std::string& path)
{
    struct stat st {};
    // When stat fails, this returns a value that no mode below equals, so a missing file fails the
    // comparison instead of passing as mode 0.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xffffffffu;
}

// Opens with the raw path bytes and hands the descriptor to QFile, which closes it when f goes out
// of scope. On failure it returns "(none)", which differs from any content the tests expect.
QByteArray contentOf(const std::string& path)
{
    QFile f;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return "(none)";
    return f.readAll();
}

// A file that cannot be opened with the store password counts as not empty, so it fails the check
// as well.
bool isEmptyStore(const std::string& path)
{
    store::Connection c;
    if (!c.open(path, store::kDatabasePassword)) return false;
    return store::readAsText(c.query("select count(*) as n from management").read("n")) == "0";
}

// Sets the process-wide umask for one scope and restores the previous mask on exit, so later tests
// see the mask they started with.
struct Umask {
    mode_t old;
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
};

}  // namespace

class TestProgramDir : public QObject {
    Q_OBJECT

private slots:
    // These rows check that folderOf drops the last component without decoding the path. Doubled
    // separators collapse ("/opt/vorbel//vorbel" gives "/opt/vorbel"), a file at the top gives
    // "/", and a bare name or an empty path gives the empty string.
    void folderOfTheExecutable_data()
    {
        QTest::addColumn<QByteArray>("executable");
        QTest::addColumn<QByteArray>("folder");
        QTest::newRow("plain") << QByteArray("/opt/vorbel/vorbel") << QByteArray("/opt/vorbel");
        QTest::newRow("GBK bytes kept") << QByteArray("/home/u/\xd5\xcb\xbb\xa7/vorbel") << QByteArray("/home/u/\xd5\xcb\xbb\xa7");
        QTest::newRow("doubled separator") << QByteArray("/opt/vorbel//vorbel") << QByteArray("/opt/vorbel");
        QTest::newRow("root folder") << QByteArray("/vorbel") << QByteArray("/");
        QTest::newRow("no folder") << QByteArray("vorbel") << QByteArray();
        QTest::newRow("nothing") << QByteArray() << QByteArray();
    }
    void folderOfTheExecutable()
    {
        QFETCH(QByteArray, executable);
        QFETCH(QByteArray, folder);
        // Comparing QByteArrays makes a failing row print the exact bytes, including the GBK ones.
        QCOMPARE(QByteArray::fromStdString(shell::folderOf(executable.toStdString())), folder);
    }

    // The choice, and the data folder as the first start leaves it. Tests run as root, who may
    // write anywhere, so whether the folder is writable is given; a child-process test runs the
    // program as an ordinary user.
    void programDirectory_data()
    {
        QTest::addColumn<QByteArray>("executable");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("installed");
        // "-" leaves the field at its default, while "" sets it to an empty string, so the row
        // with an empty XDG_DATA_HOME tests a different case from the unset one.
        QTest::addColumn<QByteArray>("xdg");   // "-": unset
        QTest::addColumn<QByteArray>("home");  // "-": unknown
        QTest::addColumn<bool>("storeThere");
        QTest::addColumn<QByteArray>("expected");  // empty: unknown
        QTest::addColumn<bool>("dataFolder");

        QTest::newRow("writable folder: beside the program")
            << QByteArray("@/usb/vorbel") << true << false << QByteArray("@/xdg") << QByteArray("@/home") << false
            << QByteArray("@/usb") << false;
        QTest::newRow("writable GBK-named folder")
            << QByteArray("@/\xd5\xcb\xbb\xa7/vorbel") << true << false << QByteArray("-") << QByteArray("@/home")
            << false << QByteArray("@/\xd5\xcb\xbb\xa7") << false;
        QTest::newRow("unwritable, XDG_DATA_HOME unset")
            << QByteArray("@/usr/bin/vorbel") << false << false << QByteArray("-") << QByteArray("@/home") << false
            << QByteArray("@/home/.local/share/vorbel") << true;
        QTest::newRow("unwritable, XDG_DATA_HOME set")
            << QByteArray("@/usr/bin/vorbel") << false << false << QByteArray("@/xdg/") << QByteArray("@/home") << false
            << QByteArray("@/xdg/vorbel") << true;
        QTest::newRow("unwritable, XDG_DATA_HOME empty")
            << QByteArray("@/usr/bin/vorbel") << false << false << QByteArray("") << QByteArray("@/home") << false
            << QByteArray("@/home/.local/share/vorbel") << true;
        QTest::newRow("unwritable, XDG_DATA_HOME relative: ignored")
            << QByteArray("@/usr/bin/vorbel") << false << false << QByteArray("data") << QByteArray("@/home") << false
            << QByteArray("@/home/.local/share/vorbel") << true;
        QTest::newRow("unwritable, store already there")
            << QByteArray("@/usr/bin/vorbel") << false << false << QByteArray("@/xdg") << QByteArray("@/home") << true
            << QByteArray("@/xdg/vorbel") << true;
        // The program's own folder equals the installed folder here, so the data folder is chosen
        // even though the folder is writable.
        QTest::newRow("installed folder, writable by root")
            << QByteArray("@/usr/bin/vorbel") << true << true << QByteArray("-") << QByteArray("@/home") << false
            << QByteArray("@/home/.local/share/vorbel") << true;
        // Without a home or an XDG_DATA_HOME there is nowhere to go, so the choice is empty and
        // has no data folder.
        QTest::newRow("unwritable, no home and no XDG_DATA_HOME")
            << QByteArray("@/usr/bin/vorbel") << false << false << QByteArray("-") << QByteArray("-") << false
            << QByteArray() << false;
        // An unknown executable yields no directory, even when its folder is reported writable and
        // XDG_DATA_HOME is set.
        QTest::newRow("executable path unknown")
            << QByteArray() << true << false << QByteArray("@/xdg") << QByteArray("@/home") << false << QByteArray()
            << false;
    }
    void programDirectory()
    {
        QFETCH(QByteArray, executable);
        QFETCH(bool, writable);
        QFETCH(bool, installed);
        QFETCH(QByteArray, xdg);
        QFETCH(QByteArray, home);
        QFETCH(bool, storeThere);
        QFETCH(QByteArray, expected);
        QFETCH(bool, dataFolder);

        QTemporaryDir root;
        shell::Surroundings s;
        s.executable = rooted(root, executable);
        s.folderWritable = writable;
        // When the program is not installed, the installed folder points elsewhere, so "@/usr/bin"
        // is not the install folder in those rows.
        s.installedFolder = installed ? shell::folderOf(s.executable) : rooted(root, "@/usr/local/bin");
        if (xdg != "-") s.xdgDataHome = rooted(root, xdg);
        if (home != "-") s.home = rooted(root, home);
        const shell::Choice choice = shell::chooseProgramDirectory(s);
        QCOMPARE(QByteArray::fromStdString(choice.directory), QByteArray::fromStdString(rooted(root, expected)));
        QCOMPARE(choice.dataFolder, dataFolder);
        // Rows without a data folder prepare nothing, so nothing is checked on disk.
        if (!dataFolder) return;

        const std::string store = store::storePath(choice.directory);
        const QByteArray earlier("a store the user already has");
        // The file put there is not a store; it must come through both preparations byte for byte
        // unchanged, proving an existing store is never replaced.
        if (storeThere) {
            QVERIFY(QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(choice.directory))));
            QFile f(QFile::decodeName(QByteArray::fromStdString(store)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        {
            // With umask 0, the modes checked below come from the code itself and not from a mask.
            const Umask open(0);
            QVERIFY(shell::prepareDataFolder(choice.directory));
            // The second call must succeed on a folder and store that already exist.
            QVERIFY(shell::prepareDataFolder(choice.directory));  // a later start
        }
        if (storeThere) {
            QCOMPARE(contentOf(store), earlier);
            return;
        }
        // The folder must be 0700 and the store 0600 even though umask 0 would allow more.
        QCOMPARE(modeOf(choice.directory), 0700u);
        QCOMPARE(modeOf(store), 0600u);
        QVERIFY(isEmptyStore(store));
    }

    // A store beside the program is the user's book wherever the folder lies, writable or not; a
    // data folder that holds another store changes nothing.
    void aStoreBesideIsAlwaysTheOneUsed_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("installed");
        QTest::newRow("read-only stick") << false << false;
        QTest::newRow("writable folder") << true << false;
        QTest::newRow("installed folder") << false << true;
    }
    // Setting storeBeside must yield the executable's folder and no data folder in every row,
    // whatever the writable and installed flags.
    void aStoreBesideIsAlwaysTheOneUsed()
    {
        QFETCH(bool, writable);
        QFETCH(bool, installed);
        QTemporaryDir root;
        shell::Surroundings s;
        s.executable = rooted(root, "@/stick/vorbel");
        s.folderWritable = writable;
        s.storeBeside = true;
        s.installedFolder = installed ? shell::folderOf(s.executable) : rooted(root, "@/usr/bin");
        s.xdgDataHome = rooted(root, "@/xdg");
        s.home = rooted(root, "@/home");
        const shell::Choice choice = shell::chooseProgramDirectory(s);
        QCOMPARE(QByteArray::fromStdString(choice.directory), QByteArray::fromStdString(rooted(root, "@/stick")));
        QVERIFY(!choice.dataFolder);
    }

    // A regular file stands where a folder is wanted, so preparing a folder beneath it fails, and
    // so does preparing the file itself as a folder.
    void dataFolderThatCannotBeMade()
    {
        QTemporaryDir root;
        const std::string file = QFile::encodeName(root.filePath(QStringLiteral("file"))).toStdString();
        QVERIFY(QFile(QFile::decodeName(QByteArray::fromStdString(file))).open(QIODevice::WriteOnly));
        QVERIFY(!shell::prepareDataFolder(file + "/vorbel"));
        QVERIFY(!shell::prepareDataFolder(file));
    }

    // The store and skin.ini are the user's alone whatever the umask; an existing skin.ini keeps
    // the mode its owner gave it.
    void newFilesAreTheUsersAlone_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 000") << 0;
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 077") << 077;
        // A mask of 0277 also takes away the owner's write bit, yet the files must still come out
        // 0600. The mask alone would not give that mode.
        QTest::newRow("umask 277") << 0277;
    }
    void newFilesAreTheUsersAlone()
    {
        QFETCH(int, mask);
        QTemporaryDir root;
        const shell::DirPath dir(QFile::encodeName(root.path()).toStdString());
        const std::string store = store::storePath(dir.bytes());
        {
            const Umask m(static_cast<mode_t>(mask));
            QCOMPARE(store::writeEmptyStore(store), store::NewStore::Written);
            // Written inside the mask's scope, so the mode check below sees how the file was
            // created under that mask.
            signin::writeLastUser(dir, QStringLiteral("张三"));
        }
        QCOMPARE(modeOf(store), 0600u);
        QVERIFY(isEmptyStore(store));
        QCOMPARE(modeOf(signin::lastUserPath(dir)), 0600u);
        QCOMPARE(signin::readLastUser(dir), QStringLiteral("张三"));

        // After the owner widens skin.ini to 0644, rewriting it must keep that mode rather than
        // reset it to 0600.
        QCOMPARE(::chmod(signin::lastUserPath(dir).c_str(), 0644), 0);
        signin::writeLastUser(dir, QStringLiteral("李四"));
        QCOMPARE(modeOf(signin::lastUserPath(dir)), 0644u);
        QCOMPARE(signin::readLastUser(dir), QStringLiteral("李四"));
        // A second write finds the store present and reports Exists rather than writing over it.
        QCOMPARE(store::writeEmptyStore(store), store::NewStore::Exists);
    }
};

// The moc output included below supplies the meta-object for the Q_OBJECT class declared in this
// .cpp file.
QTEST_MAIN(TestProgramDir)
#include "tst_program_dir.moc"
