// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli where a wrong answer would otherwise come with a good status: lines from a terminal or
// a pipe, output that cannot be written, texts of imported files, the edges of restore and backup,
// and the words that say what happened.
#include "store/backup.h"
#include "tests/cli/cli_run.h"
#include "tests/support/program_dir.h"
#include "tests/support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using clitest::dumpStore;
using clitest::runCli;
using testsupport::ProgramDir;

namespace {

// The store dump as fill leaves it: a line with the user's name and password, then one tab-led
// line per entry with its number, account, password and note. The entries are numbered 1 and 2 in
// the order fill adds them, and "mail" has an empty note.
const QString kAlice = QStringLiteral("alice\tpw-a\n\t1\tmail\tm-pw\t\n\t2\tbank\tb-pw\twork\n");

// Every test starts from this content, so kAlice and storeAfter describe the store before any
// command runs.
void fill(ProgramDir& dir)
{
    dir.addUser(QStringLiteral("alice"), QStringLiteral("pw-a"));
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("mail"), QStringLiteral("m-pw"), QString());
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("bank"), QStringLiteral("b-pw"), QStringLiteral("work"));
}

// The store afterwards: "" as the fixture left it, else kAlice with `from` replaced by `to`
// ("from=>to").
QString storeAfter(const QString& change)
{
    // An empty change stands for a command that must leave the store byte for byte as fill wrote
    // it.
    if (change.isEmpty())
        return kAlice;
    // The change text is split on "=>" into the text to find and the text to put in its place.
    const QStringList parts = change.split(QStringLiteral("=>"));
    // replace changes every occurrence, so `from` must occur once in kAlice. "work\n" is the very
    // end of the dump, so "work\n=>work\n\t3\tweb\tsecret\t\n" appends entry 3 after the last
    // entry.
    return QString(kAlice).replace(parts.at(0), parts.at(1));
}

// Runs vorbel-cli with its standard output going to `outFile` (a device, or a file on a full disk).
clitest::Ran runInto(const QString& store, const QStringList& args, const QByteArray& input, const QString& outFile)
{
    QProcess p;
    // LC_ALL is forced to C.UTF-8 so messages and text handling do not depend on the host's
    // locale.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    // Standard output is not captured here, so the returned Ran has no output text. Only stderr,
    // status and the crash flag are filled in.
    p.setStandardOutputFile(outFile, QIODevice::Truncate);
    p.start(qEnvironmentVariable("VORBEL_BUILD_DIR") + QStringLiteral("/vorbel-cli"),
            QStringList{QStringLiteral("--store"), store} + args);
    p.waitForStarted();
    // The whole input is written, then the write channel is closed, so any further prompt reads
    // end-of-file instead of waiting.
    p.write(input);
    p.closeWriteChannel();
    clitest::Ran r;
    // After 30 seconds the child is killed. Its exit status is then not NormalExit, so `crashed`
    // reports the hang.
    if (!p.waitForFinished(30000))
        p.kill();
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.status = p.exitCode();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// An empty pattern requires stderr to be completely empty. Any other pattern is a regular
// expression searched anywhere in stderr, unless the pattern itself anchors with ^ or $.
void verifyErr(const QString& err, const QString& pattern)
{
    if (pattern.isEmpty())
        QVERIFY2(err.isEmpty(), qPrintable(err));
    else
        QVERIFY2(err.contains(QRegularExpression(pattern)), qPrintable(err));
}

// A folder that cannot be written, whatever the user (root included): a tmpfs mounted read-only.
class ReadOnlyFolder {
public:
    // The tmpfs is first mounted writable so the store can be copied in, then remounted read-only.
    // If the first mount fails, mounted_ stays false. mounted_ is true only if the copy and the
    // remount both succeed.
    ReadOnlyFolder(const QString& folder, const QString& storeFrom) : folder_(QFile::encodeName(folder))
    {
        if (::mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=4m") != 0)
            return;
        mounted_ = QFile::copy(storeFrom, folder + QStringLiteral("/management.mdb"))
                   && ::mount(nullptr, folder_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // MNT_DETACH unmounts lazily, so teardown goes ahead even if something inside is still open.
    ~ReadOnlyFolder() { ::umount2(folder_.constData(), MNT_DETACH); }
    // Copying is deleted so that exactly one object owns the mount and undoes it.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool mounted() const { return mounted_; }

private:
    // The path is kept as encoded bytes because mount and umount2 take C strings.
    QByteArray folder_;
    bool mounted_ = false;
};

// The text's UTF-16 code units as little-endian bytes, lone surrogates included.
QByteArray utf16LE(const char16_t* text)
{
    // Each char16_t is written as its low byte and then its high byte, without any validity check,
    // so ill-formed sequences reach the file as given. No BOM is added; the loop stops at the
    // terminating zero.
    QByteArray out;
    for (; *text; ++text) {
        out += char(*text & 0xFF);
        out += char(*text >> 8);
    }
    return out;
}

QStringList hiddenFiles(const QString& folder)
{
    // Only regular files whose names start with a dot are listed, sorted by name, so the "." and
    // ".." folders are never reported. An empty list means no leftovers remain.
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

// Each *_data slot adds named rows, and QTest runs the slot of the same name once per row, with
// QFETCH reading that row's columns.
class TestCliFaults : public QObject {
    Q_OBJECT

private slots:
    // ---- Lines read for a password or a text, and the arguments that name things ----
    void terminalInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");     // a pattern; "" for nothing
        QTest::addColumn<QString>("after");   // storeAfter's change

        // The input lines are the sign-in password, then the new password and its confirmation.
        // With the CR stripped, the stored password is "secret" and entry 3 is appended.
        QTest::newRow("add: CR LF from a pipe is no part of the password")
            << QStringList{"add", "alice", "--account", "web"} << QByteArray("pw-a\r\nsecret\r\nsecret\r\n") << 0 << ""
            << "work\n=>work\n\t3\tweb\tsecret\t\n";
        QTest::newRow("sign-in password with CR LF opens the book")
            << QStringList{"ls", "alice"} << QByteArray("pw-a\r\n") << 0 << "" << "";
        QTest::newRow("useradd: CR LF dropped from the new password")
            << QStringList{"useradd", "bob"} << QByteArray("pw-b\r\npw-b\r\n") << 0 << "" << "work\n=>work\nbob\tpw-b\n";
        // Only the user line changes: "alice\tpw-a" becomes "alice\tnew".
        QTest::newRow("passwd: CR LF dropped")
            << QStringList{"passwd", "alice"} << QByteArray("pw-a\r\nnew\r\nnew\r\n") << 0 << "" << "alice\tpw-a=>alice\tnew";
        QTest::newRow("edit --password: an empty password is refused as add refuses it")
            << QStringList{"edit", "alice", "mail", "--password"} << QByteArray("pw-a\n\n\n") << 1
            << "The password must not be empty" << "";
        // The length 13 is given so the embedded NULs are kept: "pw-a\n" is 5 bytes, and each
        // "a\0b\n" is 4.
        QTest::newRow("edit --password: a NUL is named, not stored as something else")
            << QStringList{"edit", "alice", "mail", "--password"} << QByteArray("pw-a\na\0b\na\0b\n", 13) << 1
            << "NUL character" << "";
        QTest::newRow("rm: an empty ENTRY is a usage error, not the entry with an empty note")
            << QStringList{"rm", "alice", "", "--yes"} << QByteArray("pw-a\n") << 1 << "ENTRY must not be empty" << "";
        QTest::newRow("show: an empty ENTRY") << QStringList{"show", "alice", ""} << QByteArray("pw-a\n") << 1
                                              << "ENTRY must not be empty" << "";
        QTest::newRow("edit: an empty ENTRY") << QStringList{"edit", "alice", "", "--note", "x"} << QByteArray("pw-a\n")
                                              << 1 << "ENTRY must not be empty" << "";
        QTest::newRow("useradd: a name of Hangul fillers only (U+3164)")
            << QStringList{"useradd", QString(QChar(0x3164))} << QByteArray("p\np\n") << 1 << "visible character" << "";
        QTest::newRow("useradd: a filler and a zero-width space (U+115F U+200B)")
            << QStringList{"useradd", QString(QChar(0x115F)) + QChar(0x200B)} << QByteArray("p\np\n") << 1
            << "visible character|letters, digits" << "";
        // The accepted name is appended as a new user line, after alice's last entry.
        QTest::newRow("useradd: a filler beside a letter is a name")
            << QStringList{"useradd", QStringLiteral("a") + QChar(0x3164)} << QByteArray("p\np\n") << 0 << ""
            << QStringLiteral("work\n=>work\na") + QChar(0x3164) + QStringLiteral("\tp\n");
    }

    void terminalInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(QString, after);
        ProgramDir dir;
        fill(dir);
        // The store path comes from the fixture, and the row's input is fed to the program's
        // standard input.
        const clitest::Ran r = runCli(QString::fromStdString(dir.storePath()), args, input);
        QVERIFY(!r.crashed);
        QVERIFY2(r.status == status, qPrintable(r.err));
        verifyErr(r.err, err);
        // The whole dump is compared, so every refused row must leave the store exactly as kAlice.
        QCOMPARE(dumpStore(dir.storePath()), storeAfter(after));
    }

    // A signal that ends the program at a password prompt leaves the terminal echoing.
    void echoAfterSignal_data()
    {
        QTest::addColumn<int>("signal");
        // sigabbrev_np supplies the signal's short name, which becomes the row label.
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE})
            QTest::newRow(sigabbrev_np(s)) << s;
    }

    void echoAfterSignal()
    {
        QFETCH(int, signal);
        ProgramDir dir;
        fill(dir);
        const QByteArray cli = QFile::encodeName(qEnvironmentVariable("VORBEL_BUILD_DIR") + QStringLiteral("/vorbel-cli"));
        const QByteArray store = QByteArray::fromStdString(dir.storePath());
        int master = -1;
        // forkpty makes a pseudo-terminal the child's controlling terminal and standard streams.
        // The program therefore prompts as it would on a real terminal, and `master` is the test's
        // end of it.
        const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
        QVERIFY(child >= 0);
        // The child replaces itself with vorbel-cli. Exit status 127 marks an exec that failed.
        if (child == 0) {
            ::execl(cli.constData(), "vorbel-cli", "--store", store.constData(), "ls", "alice", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Waits for the prompt, then for echo to go off.
        QByteArray shown;
        struct termios t {};
        // The loop runs at most 200 rounds of 50 ms polls, about ten seconds. It breaks only once
        // the prompt has appeared and the terminal's ECHO flag is off, so the signal is sent after
        // the program has really turned echo off.
        for (int i = 0; i < 200; ++i) {
            struct pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char buf[256];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0)
                    shown.append(buf, n);
            }
            // tcgetattr on the master reports the terminal settings that the child changed on its
            // side.
            if (shown.contains("Password for alice") && ::tcgetattr(master, &t) == 0 && !(t.c_lflag & ECHO))
                break;
        }
        QVERIFY2(shown.contains("Password for alice"), shown.constData());
        QVERIFY(!(t.c_lflag & ECHO));
        ::kill(child, signal);
        int wstatus = 0;
        QCOMPARE(::waitpid(child, &wstatus, 0), child);
        // The child must die by the very signal sent. A normal exit after catching it fails these
        // checks.
        QVERIFY(WIFSIGNALED(wstatus));
        QCOMPARE(WTERMSIG(wstatus), signal);
        // The terminal settings are read again after the child is gone, and echo must be on.
        QCOMPARE(::tcgetattr(master, &t), 0);
        QVERIFY(t.c_lflag & ECHO);
        ::close(master);
    }

    // ---- Output that cannot be written ----
    void outputFailures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("out");     // /dev/full, a file on a full disk ("full"), or "" for a pipe
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("after");

        // Rows that open a book need the sign-in password as their only input line.
        const QByteArray a = "pw-a\n";
        // Every write to /dev/full fails with ENOSPC. Such failures must give status 3 and a
        // message, not status 0.
        QTest::newRow("ls into /dev/full") << QStringList{"ls", "alice"} << a << "/dev/full" << 3
                                           << "Cannot write to standard output: No space" << "";
        QTest::newRow("export into /dev/full") << QStringList{"export", "alice"} << a << "/dev/full" << 3
                                               << "Cannot write to standard output" << "";
        QTest::newRow("show into /dev/full") << QStringList{"show", "alice", "mail"} << a << "/dev/full" << 3
                                             << "Cannot write to standard output" << "";
        QTest::newRow("generate into /dev/full") << QStringList{"generate"} << QByteArray() << "/dev/full" << 3
                                                 << "Cannot write to standard output" << "";
        // The generated password cannot be shown, so the command must refuse to keep an entry the
        // user never saw.
        QTest::newRow("add --generate into /dev/full keeps no entry")
            << QStringList{"add", "alice", "--account", "web", "--generate"} << a << "/dev/full" << 3
            << "the entry is not kept" << "";
        QTest::newRow("edit --generate into /dev/full leaves the entry as it was")
            << QStringList{"edit", "alice", "mail", "--generate"} << a << "/dev/full" << 3 << "entry 1 is as it was" << "";
        QTest::newRow("help into /dev/full") << QStringList{"ls", "--help"} << QByteArray() << "/dev/full" << 3
                                             << "Cannot write" << "";
        QTest::newRow("export onto a full disk") << QStringList{"export", "alice"} << a << "full" << 3
                                                 << "Cannot write to standard output: No space" << "";
        // An empty `out` runs with a pipe, since the failing file here is the -o target on the
        // small disk. That failure is reported with status 1, not 3.
        QTest::newRow("export -o onto a full disk") << QStringList{"export", "alice", "-o", "FULL/out.csv"} << a << "" << 1
                                                    << "Cannot write" << "";
        QTest::newRow("export -o a fifo, --force or not, is refused")
            << QStringList{"export", "alice", "-o", "FIFO", "--force"} << a << "" << 1 << "not a regular file" << "";
        QTest::newRow("export -o a folder --force") << QStringList{"export", "alice", "-o", "DIR", "--force"} << a << ""
                                                    << 1 << "not a regular file" << "";
        // An empty `after` means the store itself stays unchanged. The link's target is checked at
        // the end of the slot.
        QTest::newRow("export -o a link to a file --force writes the file, the link stays")
            << QStringList{"export", "alice", "-o", "LINK", "--force"} << a << "" << 0 << "" << "";
    }

    void outputFailures()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, out);
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(QString, after);
        ProgramDir dir;
        fill(dir);
        // Enough to overflow the small disk: a note of 400 KB.
        dir.addEntry(QStringLiteral("alice"), QStringLiteral("big"), QStringLiteral("x"), QString(400000, QLatin1Char('n')));
        const QString before = dumpStore(dir.storePath());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("full")));
        // The small disk is mounted over the "full" folder for every row, but only rows that need
        // it are skipped when mounting is impossible.
        testsupport::SmallDisk disk(dir.file(QStringLiteral("full")));
        if ((out == QLatin1String("full") || args.contains(QStringLiteral("FULL/out.csv"))) && !disk.mounted())
            QSKIP("no small disk here (mounting needs root)");
        // The fifo, the folder and the link are created for every row, so the checks at the end of
        // the slot hold for each of them.
        QVERIFY(::mkfifo(QFile::encodeName(dir.file(QStringLiteral("fifo"))).constData(), 0600) == 0);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dir")));
        dir.writeFile(QStringLiteral("target.csv"), "old");
        QVERIFY(QFile::link(dir.file(QStringLiteral("target.csv")), dir.file(QStringLiteral("link"))));
        // The placeholders in the row's arguments become absolute paths inside the fixture's
        // folder.
        args.replaceInStrings(QStringLiteral("FULL"), dir.file(QStringLiteral("full")));
        args.replaceInStrings(QStringLiteral("FIFO"), dir.file(QStringLiteral("fifo")));
        args.replaceInStrings(QStringLiteral("DIR"), dir.file(QStringLiteral("dir")));
        args.replaceInStrings(QStringLiteral("LINK"), dir.file(QStringLiteral("link")));
        const QString store = QString::fromStdString(dir.storePath());
        // "full" sends standard output to a file on the small disk. "" leaves `into` empty, which
        // chooses runCli and a pipe.
        const QString into = out == QLatin1String("full") ? dir.file(QStringLiteral("full/out.txt")) : out;
        const clitest::Ran r = into.isEmpty() ? runCli(store, args, input) : runInto(store, args, input, into);
        QVERIFY(!r.crashed);
        QVERIFY2(r.status == status, qPrintable(r.err));
        verifyErr(r.err, err);
        // An empty `after` compares against the dump taken before the run, which includes the
        // large entry.
        QCOMPARE(dumpStore(dir.storePath()), after.isEmpty() ? before : after);
        // Whatever was refused is as it was; a link is followed, never replaced.
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(dir.file(QStringLiteral("fifo"))).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
        QVERIFY(QFileInfo(dir.file(QStringLiteral("dir"))).isDir());
        QVERIFY(QFileInfo(dir.file(QStringLiteral("link"))).isSymLink());
        // target.csv still holds "old" exactly when the row did not name the link. The link row
        // must have written through the link to its target.
        QCOMPARE(dir.readFile(QStringLiteral("target.csv")) == "old", !args.contains(dir.file(QStringLiteral("link"))));
        // A failed -o write must leave no partial file behind on the full disk.
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("full/out.csv"))));
    }

    // ---- Texts of imported files: read exactly, or the file refused naming the line ----
    void importTexts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");     // a pattern
        QTest::addColumn<QString>("err");     // a pattern
        QTest::addColumn<QString>("added");   // the entries added, as the store dump lists them

        const QByteArray header = "account,password,note\n";
        // After the UTF-8 BOM, the data row's bytes are not valid UTF-8. The file must be refused,
        // not read with replacement characters.
        QTest::newRow("UTF-8 BOM before GBK bytes: refused at the line, not read as U+FFFD")
            << QByteArray("\xEF\xBB\xBF") + header + "a,\xC3\xDC\xC2\xEB,\n" << QStringList{} << 1 << ""
            << "line 2: the file starts with a UTF-8 BOM but is not UTF-8 text" << "";
        // FF FE is the little-endian UTF-16 BOM; the length 2 is given explicitly. The lone
        // surrogate sits in the second line of the text.
        QTest::newRow("UTF-16 with a lone surrogate: refused, not read as ?")
            << QByteArray("\xFF\xFE", 2) + utf16LE(u"account,password\na,p\xD800q\n")
            << QStringList{} << 1 << "" << "line 2: the file starts as UTF-16 text but is not valid UTF-16" << "";
        // The byte after "m" cannot be read as UTF-8 or as GB18030 text here. The refusal points
        // to --encoding; the parentheses are escaped because the pattern is a regex.
        QTest::newRow("Latin-1 not taken for GB18030 (müller): refused with a hint")
            << header + "m\xFCller,pw,\n" << QStringList{} << 1 << ""
            << "line 2: the file is neither UTF-8 nor GB18030 \\(GBK\\) text \\(name it with --encoding" << "";
        // Output is anchored at both ends so it must be exactly the count line. The note shows
        // that every field, not only the account, is decoded with the named encoding.
        QTest::newRow("Latin-1 named: read exactly, and said")
            << header + "m\xFCller,pw,Z\xFCrich\n" << QStringList{"--encoding", "latin1"} << 0
            << "^added 1, already there 0, skipped 0\n$" << "was read as Latin-1\n$" << "\t3\tmüller\tpw\tZürich\n";
        // No encoding is named. The dump shows the text the importer must produce from these
        // bytes, and stderr must say which encoding it chose.
        QTest::newRow("GBK text told from its bytes, and said")
            << header + "\xD5\xC5\xC8\xFD,\xC3\xDC\xC2\xEB,\n" << QStringList{} << 0 << "^added 1," << "was read as GB18030\n$"
            << "\t3\t张三\t密码\t\n";
        // With no BOM, "utf-16" is read little-endian, which matches the bytes utf16LE produces.
        QTest::newRow("UTF-16 named without a BOM")
            << utf16LE(u"account,password\n\u5F20,p\n") << QStringList{"--encoding", "utf-16"}
            << 0 << "^added 1," << "was read as UTF-16LE" << "\t3\t张\tp\t\n";
        QTest::newRow("an encoding no one knows") << header + "a,b,\n" << QStringList{"--encoding", "ebcdic"} << 1 << ""
                                                  << "Unknown encoding ebcdic" << "";
        // 12345678901234567890 does not fit a double or a 64-bit integer exactly, and 0.1 has no
        // exact binary form. The dump must keep both numbers as written. It also shows the
        // mapping: username becomes the account and name becomes the note.
        QTest::newRow("Bitwarden: a password given as a JSON number keeps its digits")
            << QByteArray(R"({"encrypted":false,"items":[{"type":1,"name":"n","login":{"username":"u","password":12345678901234567890}},)"
                          R"({"type":1,"name":"m","login":{"username":"v","password":0.1}}]})")
            << QStringList{} << 0 << "^added 2," << "" << "\t3\tu\t12345678901234567890\tn\n\t4\tv\t0.1\tm\n";
        // Numbers keep their literal spelling: 1e3 stays "1e3" rather than becoming 1000. Booleans
        // become "true" or "false", and a null note becomes an empty note.
        QTest::newRow("own JSON: a number or a bool where a text belongs is that text")
            << QByteArray(R"([{"account":"a","password":1e3,"note":true},{"account":false,"password":-7,"note":null}])")
            << QStringList{} << 0 << "^added 2, already there 0, skipped 0\n$" << ""
            << "\t3\ta\t1e3\ttrue\n\t4\tfalse\t-7\t\n";
        // Items are counted from 1, and the message names the item, its account and the field.
        QTest::newRow("own JSON: a NUL in a text names the item")
            << QByteArray(R"([{"account":"a","password":"p","note":""},{"account":"b","password":"p\u0000q","note":""}])")
            << QStringList{} << 1 << "" << "item 2 \\(account “b”\\) holds a NUL character in its password" << "";
        // The input is 100,000 brackets opening and then 100,000 closing. The depth limit of 1000
        // must trigger before any recursive parse.
        QTest::newRow("JSON nested 100,000 deep: refused before the parser recurses")
            << QByteArray(100000, '[') + QByteArray(100000, ']') << QStringList{} << 1 << ""
            << "line 1: arrays and objects are nested more than 1000 deep" << "";
        QTest::newRow("KeePass XML with 400,000 nested groups: refused, no crash")
            << "<KeePassFile><Root>\n" + QByteArray("<Group>").repeated(400000) << QStringList{} << 1 << ""
            << "line 2: groups are nested more than 1000 deep" << "";
        // --encoding is refused for this XML format.
        QTest::newRow("KeePass XML names its own encoding")
            << QByteArray("<KeePassFile/>") << QStringList{"--encoding", "latin1"} << 1 << "" << "names its own encoding" << "";
    }

    void importTexts()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, added);
        ProgramDir dir;
        fill(dir);
        // Each row writes its import file into the fixture, then imports it into alice's book with
        // alice's password.
        dir.writeFile(QStringLiteral("in"), file);
        const clitest::Ran r = runCli(QString::fromStdString(dir.storePath()),
                                      QStringList{"import", "alice", dir.file(QStringLiteral("in"))} + options, "pw-a\n");
        QVERIFY(!r.crashed);
        QVERIFY2(r.status == status, qPrintable(r.err));
        QVERIFY2(r.out.contains(QRegularExpression(out)), qPrintable(r.out));
        verifyErr(r.err, err);
        // Added entries are numbered from 3 and appended after kAlice. A refused import must add
        // nothing.
        QCOMPARE(dumpStore(dir.storePath()), kAlice + added);
    }

    // ---- Restore and backup ----
    void restoreEdges_data()
    {
        QTest::addColumn<QString>("edge");
        QTest::newRow("leftovers of a killed restore go with the next command") << "killed restore";
        QTest::newRow("a kept name left on the live store goes before it is written") << "kept link";
        QTest::newRow("a store reached through a link is restored at its target") << "symlink";
        QTest::newRow("two stores in one folder keep copies of their own names") << "two stores";
        QTest::newRow("a user directory without the store's columns is refused") << "wrong columns";
        QTest::newRow("the leftover of a killed backup FILE goes with the next one") << "killed backup";
    }

    void restoreEdges()
    {
        QFETCH(QString, edge);
        ProgramDir dir;
        fill(dir);
        const std::string store = dir.storePath();
        const QString storeQ = QString::fromStdString(store);
        const QString copy = dir.file(QStringLiteral("copy.mdb"));
        // The copy is taken before the "later" entry is added. A store that dumps as kAlice
        // afterwards has therefore really been restored from it.
        QCOMPARE(store::backup::copyStore(store, copy.toStdString(), std::nullopt).failure, store::backup::CopyFailure::None);
        // This entry makes the live store differ from the copy.
        dir.addEntry(QStringLiteral("alice"), QStringLiteral("later"), QStringLiteral("l-pw"), QString());

        if (edge == QLatin1String("killed restore")) {
            // A restore's whole copy, its copy under way, and a copy under way of the store itself.
            for (const char* name : {".management.mdb.restoring", "..management.mdb.restoring.AbC123", ".management.mdb.XyZ789"})
                dir.writeFile(QString::fromLatin1(name), QByteArray(4096, 'x'));
            const clitest::Ran r = runCli(storeQ, {"ls", "alice"}, "pw-a\n");
            QCOMPARE(r.status, 0);
            QCOMPARE(hiddenFiles(dir.path()), QStringList());
        } else if (edge == QLatin1String("kept link")) {
            QVERIFY(store::backup::makeFolder(store));
            const QString kept = dir.file(QStringLiteral("backups/management-replaced-2026-01-01-000000.mdb"));
            // The kept name is a hard link to the live store, so writing the store in place would
            // also change the kept copy.
            QVERIFY(::link(store.c_str(), QFile::encodeName(kept).constData()) == 0);
            const clitest::Ran r = runCli(storeQ, {"add", "alice", "--account", "new"}, "pw-a\nn\nn\n");
            QCOMPARE(r.status, 0);
            QVERIFY(!QFile::exists(kept));
            struct stat st {};
            QCOMPARE(::stat(store.c_str(), &st), 0);
            // The one other name the store may have is this computer's own record of it, which is
            // meant to follow every write.
            const bool ownRecord = QFile::exists(dir.file(QStringLiteral("backups/this-computer/management.mdb")));
            // The expected link count is 1, or 2 when the computer's own record exists. Any extra
            // name would mean the kept link survived.
            QCOMPARE(st.st_nlink, nlink_t(ownRecord ? 2 : 1));
        } else if (edge == QLatin1String("symlink")) {
            const QString link = dir.file(QStringLiteral("link.mdb"));
            QVERIFY(QFile::link(storeQ, link));
            // The store is named through the link.
            const clitest::Ran r = runCli(link, {"restore", copy});
            QVERIFY2(r.status == 0, qPrintable(r.err));
            // The restore must leave the link a link and write the restored content at its target.
            // Exactly one file then appears in the backups folder.
            QVERIFY(QFileInfo(link).isSymLink());
            QCOMPARE(dumpStore(store), kAlice);
            QCOMPARE(QDir(dir.file(QStringLiteral("backups"))).entryList(QDir::Files).size(), 1);
        } else if (edge == QLatin1String("two stores")) {
            const QString other = dir.file(QStringLiteral("work.mdb"));
            QVERIFY(QFile::copy(storeQ, other));
            // Both stores are backed up into the same backups folder.
            QCOMPARE(runCli(storeQ, {"backup"}).status, 0);
            QCOMPARE(runCli(other, {"backup"}).status, 0);
            const QStringList copies = QDir(dir.file(QStringLiteral("backups"))).entryList(QDir::Files, QDir::Name);
            QCOMPARE(copies.size(), 2);
            // Names sort the default store's copy first. Its name is the one datedName gives for
            // the current time, and the other store's copy starts with its own name, "work-".
            QCOMPARE(copies.at(0), QString::fromStdString(store::backup::datedName(std::time(nullptr))));
            QVERIFY(copies.at(1).startsWith(QLatin1String("work-")));
        } else if (edge == QLatin1String("wrong columns")) {
            ProgramDir foreign;
            // The other store's table is replaced by one with different columns.
            QVERIFY(foreign.exec(QStringLiteral("drop table management")));
            QVERIFY(foreign.exec(QStringLiteral("create table management (a TEXT, b TEXT)")));
            const QString before = dumpStore(store);
            const clitest::Ran r = runCli(storeQ, {"restore", QString::fromStdString(foreign.storePath())});
            QCOMPARE(r.status, 1);
            QVERIFY2(r.err.contains(QLatin1String("not a store")), qPrintable(r.err));
            // The refused restore must leave the live store's dump unchanged.
            QCOMPARE(dumpStore(store), before);
        } else if (edge == QLatin1String("killed backup")) {
            // These files are a killed backup's temporary copy of out.mdb and its journal.
            dir.writeFile(QStringLiteral(".out.mdb.Q1w2E3"), QByteArray(4096, 'x'));
            dir.writeFile(QStringLiteral(".out.mdb.Q1w2E3-journal"), QByteArray(512, 'x'));
            // A new backup to the same target must succeed and remove both leftovers.
            QCOMPARE(runCli(storeQ, {"backup", dir.file(QStringLiteral("out.mdb"))}).status, 0);
            QCOMPARE(hiddenFiles(dir.path()), QStringList());
        }
    }

    // ---- Words that say what happened ----
    void messages_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");

        const QByteArray a = "pw-a\n";
        // A store that cannot be opened gives status 3, with a message telling a foreign SQLite
        // file from damage.
        QTest::newRow("a plain SQLite file is not called damaged")
            << "plain sqlite" << QStringList{"ls", "alice"} << a << 3 << "plain SQLite database, not a store of this program";
        QTest::newRow("a file of other bytes") << "other bytes" << QStringList{"ls", "alice"} << a << 3
                                               << "is not a store of this program";
        // ".*" matches whatever path the message names.
        QTest::newRow("a command while a restore runs") << "restoring" << QStringList{"ls", "alice"} << a << 3
                                                        << "A restore of .* is running; try again";
        // The 13 bytes hold the sign-in password and two password lines, each with an embedded
        // NUL.
        QTest::newRow("a NUL in a piped password") << "" << QStringList{"add", "alice", "--account", "x"}
                                                   << QByteArray("pw-a\nn\0m\nn\0m\n", 13) << 1 << "NUL character";
        // The disk-full case must leave the store at its earlier size, with no journal left
        // behind.
        QTest::newRow("import on a full disk: said, and the store at once its size again")
            << "full disk" << QStringList{"import", "alice", "BIG"} << a << 3 << "The disk is full; the store could not be written";
        // Nothing is written, so a read-only store must still allow the run and report the count.
        QTest::newRow("--dry-run on a read-only store: no write lock, the count said")
            << "read-only" << QStringList{"import", "alice", "SMALL", "--dry-run"} << a << 0 << "";
        QTest::newRow("import without --dry-run on a read-only store") << "read-only" << QStringList{"import", "alice", "SMALL"}
                                                                       << a << 3 << "can only be read";
    }

    void messages()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QString, err);
        ProgramDir dir;
        fill(dir);
        QString store = QString::fromStdString(dir.storePath());
        // The CSV has 4000 rows of roughly 111 to 114 bytes each, about 450 KB in all, which is
        // meant to exceed the small disk's free space.
        QString csv = QStringLiteral("account,password\n");
        for (int i = 0; i < 4000; ++i)
            csv += QStringLiteral("account-%1,%2\n").arg(i).arg(QString(100, QLatin1Char('p')));
        dir.writeFile(QStringLiteral("big.csv"), csv.toUtf8());
        dir.writeFile(QStringLiteral("small.csv"), "account,password\nnew,p\n");
        args.replaceInStrings(QStringLiteral("BIG"), dir.file(QStringLiteral("big.csv")));
        args.replaceInStrings(QStringLiteral("SMALL"), dir.file(QStringLiteral("small.csv")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString sub = dir.file(QStringLiteral("sub"));
        // These owners keep the mounts and the lock alive until the slot ends, when their
        // destructors undo them.
        std::unique_ptr<testsupport::SmallDisk> disk;
        std::unique_ptr<ReadOnlyFolder> readOnly;
        int held = -1;
        if (setup == QLatin1String("plain sqlite")) {
            if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
                QSKIP("no sqlite3 shell here");
            // The store is replaced by a plain SQLite file holding a table of that name but only
            // two columns.
            QVERIFY(QFile::remove(store));
            QCOMPARE(QProcess::execute(QStringLiteral("sqlite3"), {store, QStringLiteral("create table management (username TEXT, password1 TEXT);")}), 0);
        } else if (setup == QLatin1String("other bytes")) {
            QVERIFY(QFile::remove(store));
            // The file is 8192 identical bytes in the store's place, with no database header.
            dir.writeFile(QStringLiteral("management.mdb"), QByteArray(8192, '\x5A'));
        } else if (setup == QLatin1String("restoring")) {
            // An exclusive lock is taken on the store's folder, which the program reads as a
            // restore under way. LOCK_NB makes the test fail at once instead of waiting if the
            // folder is already locked.
            held = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
            QVERIFY(::flock(held, LOCK_EX | LOCK_NB) == 0);
        } else if (setup == QLatin1String("full disk")) {
            disk = std::make_unique<testsupport::SmallDisk>(sub);
            if (!disk->mounted())
                QSKIP("no small disk here (mounting needs root)");
            // The store is copied onto the small disk, and that copy is the one the command uses.
            QVERIFY(QFile::copy(store, sub + QStringLiteral("/management.mdb")));
            store = sub + QStringLiteral("/management.mdb");
        } else if (setup == QLatin1String("read-only")) {
            readOnly = std::make_unique<ReadOnlyFolder>(sub, store);
            if (!readOnly->mounted())
                QSKIP("no read-only mount here (mounting needs root)");
            // ReadOnlyFolder has already copied the store in before remounting, so this only
            // points at that copy.
            store = sub + QStringLiteral("/management.mdb");
        }
        // The size is taken before the run so the full-disk case can prove the store shrank back.
        const qint64 sizeBefore = QFileInfo(store).size();
        const clitest::Ran r = runCli(store, args, input);
        // The lock is released only after the command has run.
        if (held >= 0)
            ::close(held);
        QVERIFY(!r.crashed);
        QVERIFY2(r.status == status, qPrintable(r.err));
        verifyErr(r.err, err);
        // The full-disk store must keep its earlier size and leave no journal. Its content must
        // still be exactly kAlice.
        if (setup == QLatin1String("full disk")) {
            QCOMPARE(QFileInfo(store).size(), sizeBefore);
            QVERIFY(!QFile::exists(store + QStringLiteral("-journal")));
            QCOMPARE(dumpStore(store.toStdString()), kAlice);
        }
        // A successful dry run on the read-only store must print exactly the count line, counting
        // the one row of small.csv as added.
        if (setup == QLatin1String("read-only") && status == 0)
            QCOMPARE(r.out, QStringLiteral("added 1, already there 0, skipped 0\n"));
    }
};

// The test runs without a GUI application. The moc include is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestCliFaults)
#include "tst_cli_faults.moc"
