// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli import and export as child processes: what the store holds afterwards, the summary,
// the exit status, the file written, and the round trip through the own CSV.
#include "formats/formats.h"
#include "tests/cli/cli_run.h"
#include "tests/support/program_dir.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

using clitest::dumpStore;
using clitest::runCli;

namespace {

// Directory of the fixture files, fixed at build time through VORBEL_FIXTURES; fixture() and the
// import tests join file names onto it with a slash.
const QString kFixtures = QStringLiteral(VORBEL_FIXTURES);

// alice ("pw-a") with two entries; carol ("pw-c") with none.
const QString kBase = QStringLiteral(
    "alice\tpw-a\n"
    "\t1\tmail\tm-pw\twork\n"
    "\t2\t007\t0012\tBank\n"
    "carol\tpw-c\n");

// Builds exactly the store that kBase spells out: alice's two entries are added first, so they get
// the numbers 1 and 2, and carol follows with none.
void fillStore(testsupport::ProgramDir& dir)
{
    dir.addUser(QStringLiteral("alice"), QStringLiteral("pw-a"));
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("mail"), QStringLiteral("m-pw"), QStringLiteral("work"));
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("007"), QStringLiteral("0012"), QStringLiteral("Bank"));
    dir.addUser(QStringLiteral("carol"), QStringLiteral("pw-c"));
}

// Splices lines in after alice's entries by putting them in front of the "carol\t" that starts
// carol's line, which appears once in kBase; withAlice("\t3\tin\tp\t\n") gives alice's entries 1
// and 2, then entry 3, then carol.
QString withAlice(const QString& lines)
{
    return QString(kBase).replace(QStringLiteral("carol\t"), lines + QStringLiteral("carol\t"));
}

// A fixture that cannot be opened gives empty bytes, which commands() treats as "no file is
// written", so such a row fails on the import's error rather than here.
QByteArray fixture(const QString& name)
{
    QFile f(kFixtures + QLatin1Char('/') + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps the permission bits plus setuid, setgid and sticky (07777), so a comparison with 0600 is
// exact; when stat fails it returns 0, which never equals 0600.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

class TestImportExport : public QObject {
    Q_OBJECT

private slots:
    // Each row runs one vorbel-cli command against the store fillStore() makes. The statuses in
    // use are 0 for success, 1 for a bad file, format or option, 2 for a wrong password or unknown
    // user, and 3 for a busy store or a refused change.
    void commands_data()
    {
        QTest::addColumn<QStringList>("args");  // FILE stands for the temporary file below
        QTest::addColumn<QByteArray>("file");   // its bytes; empty: no such file
        QTest::addColumn<QByteArray>("input");  // the password
        QTest::addColumn<QString>("trouble");   // busy, refuse (a trigger refuses "refused")
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");    // the start of standard error; "" for nothing
        QTest::addColumn<QString>("after");  // the store afterwards; "" for as before

        const QString none;
        const QByteArray a = "pw-a\n";
        const QByteArray c = "pw-c\n";
        // Traced against alice's entries: "new" is added as 3, "mail,m-pw,work" matches entry 1,
        // the second "new" matches the one just added, "nopass" has an empty password and is
        // skipped, and "zz" is added as 4, giving added 2, already there 2, skipped 1. The quoted
        // note reads as: a, "b".
        const QByteArray csv = "account,password,note\r\nnew,np,\"a, \"\"b\"\"\"\r\nmail,m-pw,work\r\nnew,np,\"a, \"\"b\"\"\"\r\n"
                               "nopass,,x\r\nzz,zp,\r\n";
        QTest::newRow("import: numbered on, the book's own and repeats not again, skips counted")
            << QStringList{"import", "alice", "FILE"} << csv << a << none << 0
            << "added 2, already there 2, skipped 1 (no password: 1)\nleft out: nopass (no password)\n" << none
            << withAlice("\t3\tnew\tnp\ta, \"b\"\n\t4\tzz\tzp\t\n");
        QTest::newRow("import --dry-run: the same lines, nothing added")
            << QStringList{"import", "alice", "FILE", "--dry-run"} << csv << a << none << 0
            << "added 2, already there 2, skipped 1 (no password: 1)\nleft out: nopass (no password)\n" << none << none;
        // carol has no entries, so numbering starts at 1; the expected dump shows each note's
        // extra lines (addresses, custom fields, TOTP) on lines of their own after the entry's
        // line.
        QTest::newRow("import a Bitwarden export, told from its header; its secure note as an entry")
            << QStringList{"import", "carol", "FILE"} << fixture("bitwarden.csv") << c << none << 0
            << "added 3, already there 0, skipped 1 (no password: 1)\nleft out: No password yet (no password)\n" << none
            << kBase + "\t1\tli.si\tpa,ss \"x\"\tForum\nhttps://forum.example.org\nSigned up in 2019\nsecond line\n"
                       "\t2\tzhang\t007x\t网上银行\nhttps://bank.example.cn,https://m.bank.example.cn\nPIN: 1234\n"
                       "Question: 母亲的名字\nTOTP: otpauth://totp/bank?secret=JBFHX9CSUMMI2IFV\n"
                       "\t3\tWifi\t\tThe key is on the router\n";
        QTest::newRow("import a spreadsheet: 网站 and 名称 kept, a login without user name under its title")
            << QStringList{"import", "carol", "FILE"} << fixture("spreadsheet.csv") << c << none << 0
            << "added 2, already there 0, skipped 1 (no password: 1)\n"
               "taken in: QQ邮箱 (no user name: its account is its title)\nleft out: 路由器 (no password)\n"
            << none
            << kBase + "\t1\tlihua12306\ttr@in1\t火车票\nwww.12306.cn\n常用\n安全问题: 母亲的名字\n"
                       "\t2\tQQ邮箱\tqq-pw\tQQ邮箱\nhttps://mail.qq.com/\n";
        QTest::newRow("import KeePassXC's CSV: the recycle bin left out, the group kept")
            << QStringList{"import", "carol", "FILE"} << fixture("keepassxc-db.csv") << c << none << 0
            << "added 3, already there 0, skipped 1 (in the recycle bin: 1)\n"
               "taken in: Router (no user name: its account is its title)\nleft out: Old forum (in the recycle bin)\n"
            << none
            << kBase + "\t1\t007\t0012\t网上银行\nhttps://bank.example.cn\nTOTP: otpauth://totp/"
                       "%E7%BD%91%E4%B8%8A%E9%93%B6%E8%A1%8C:007?secret=JBFHX9CSUMMI2IFV&period=30&digits=6&issuer="
                       "%E7%BD%91%E4%B8%8A%E9%93%B6%E8%A1%8C\n"
                       "\t2\tzhang.san@example.com\tp,a\"ss\t工作邮箱\nhttps://mail.example.com/\n公司邮箱\nGroup: 邮箱\n"
                       "\t3\tRouter\tadmin1\tRouter\nhttp://192.168.1.1\nGroup: 邮箱\n";
        // No temporary file is written here; the device path is rejected with status 1, because
        // only "-" reads from a stream.
        QTest::newRow("import: a device is read only as -") << QStringList{"import", "alice", "/dev/zero"} << QByteArray() << a
                                                            << none << 1 << ""
                                                            << "/dev/zero is not a file but a pipe or a device" << none;
        // The password and the CSV arrive on the same standard input: the first line is the
        // password, and everything after it is the file.
        QTest::newRow("import - : standard input after the password's line")
            << QStringList{"import", "alice", "-"} << QByteArray() << QByteArray("pw-a\naccount,password\nin,p\n") << none
            << 0 << "added 1, already there 0, skipped 0\n" << none << withAlice("\t3\tin\tp\t\n");
        QTest::newRow("import: the line that cannot be read, nothing added")
            << QStringList{"import", "alice", "FILE"} << QByteArray("account,password\na,b\nc,\"d\ne,f\n") << a << none << 1
            << "" << "FILE, line 3: a quoted field is never closed" << none;
        QTest::newRow("import: fields not fitting the header")
            << QStringList{"import", "alice", "FILE"} << QByteArray("account,password\na,b\nc\n") << a << none << 1 << ""
            << "FILE, line 3: 1 fields where the header has 2" << none;
        // The empty file column means nothing is written at that path; only the start of the
        // message is checked, because the system's reason follows it.
        QTest::newRow("import: no such file") << QStringList{"import", "alice", "FILE"} << QByteArray() << a << none << 1
                                              << "" << "Cannot read FILE: " << none;
        QTest::newRow("import: format named wrongly") << QStringList{"import", "alice", "FILE", "--format", "xls"}
                                                      << csv << a << none << 1 << "" << "Unknown format xls" << none;
        QTest::newRow("import as another format than the file is")
            << QStringList{"import", "alice", "FILE", "--format", "keepass-xml"} << csv << a << none << 1 << ""
            << "FILE, line 1: " << none;
        QTest::newRow("import: wrong password") << QStringList{"import", "alice", "FILE"}
                                                << csv << QByteArray("pw-c\n") << none << 2 << "" << "Wrong password for alice" << none;
        // "busy" makes commands() hold an exclusive transaction on a second connection while
        // vorbel-cli runs.
        QTest::newRow("import: busy store") << QStringList{"import", "alice", "FILE"} << csv << a << "busy" << 3 << ""
                                            << "The store is in use" << none;
        // The trigger aborts only the insert of "refused"; since "after" is empty the store's
        // bytes must stay the same, so "first", which comes before it, must not be kept either.
        QTest::newRow("import: all or nothing when the store refuses an entry midway")
            << QStringList{"import", "alice", "FILE"} << QByteArray("account,password\nfirst,p\nrefused,p\nlast,p\n")
            << a << "refuse" << 3 << "" << "The store refused the change" << none;

        // The expected JSON has its keys in alphabetical order and is indented by four spaces.
        QTest::newRow("export json") << QStringList{"export", "alice", "--format", "json"} << QByteArray() << a << none << 0
                                     << "[\n    {\n        \"account\": \"mail\",\n        \"id\": 1,\n        \"note\": "
                                        "\"work\",\n        \"password\": \"m-pw\"\n    },\n    {\n        \"account\": "
                                        "\"007\",\n        \"id\": 2,\n        \"note\": \"Bank\",\n        \"password\": "
                                        "\"0012\"\n    }\n]\n"
                                     << none << none;
        // Each entry's note fills both name and notes, and its account goes to login_username.
        QTest::newRow("export bitwarden-csv")
            << QStringList{"export", "alice", "--format", "bitwarden-csv"} << QByteArray() << a << none << 0
            << "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp\r\n"
               ",,login,work,work,,0,,mail,m-pw,\r\n,,login,Bank,Bank,,0,,007,0012,\r\n"
            << none << none;
        // "keep me" is written to the target first; the last check in commands() then shows the
        // file still holds exactly those bytes.
        QTest::newRow("export -o an existing file without --force")
            << QStringList{"export", "alice", "-o", "FILE"} << QByteArray("keep me") << a << none << 1 << ""
            << "FILE exists; nothing written" << none;
        QTest::newRow("export: gbk for json") << QStringList{"export", "alice", "--format", "json", "--encoding", "gbk"}
                                              << QByteArray() << a << none << 1 << "" << "--encoding gbk is for the csv format only"
                                              << none;
        QTest::newRow("export: unknown format") << QStringList{"export", "alice", "--format", "chrome-csv"} << QByteArray()
                                                << a << none << 1 << "" << "Unknown export format chrome-csv" << none;
        // An unknown user ends with status 2, the same status as a wrong password.
        QTest::newRow("export: no such user") << QStringList{"export", "dave"} << QByteArray() << a << none << 2 << ""
                                              << "No user named dave" << none;
    }

    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, input);
        QFETCH(QString, trouble);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, after);

        testsupport::ProgramDir dir;
        fillStore(dir);
        // Every "after" string is built on kBase, so the starting store is checked before anything
        // runs.
        QCOMPARE(dumpStore(dir.storePath()), kBase);
        const QString path = QString::fromStdString(dir.storePath());
        // The space in the name sends a path with a space through the argument list and through
        // the messages that name it.
        const QString named = dir.file(QStringLiteral("in file.csv"));
        if (!file.isEmpty())
            dir.writeFile(QStringLiteral("in file.csv"), file);
        args.replaceInStrings(QStringLiteral("FILE"), named);
        // The trigger is made before storeBefore is read, so the bytes compared afterwards already
        // include it.
        if (trouble == "refuse")
            QVERIFY(dir.exec("create trigger refuse before insert on alice when new.用户名 = 'refused' "
                             "begin select raise(abort, 'refused'); end"));
        // Read before the lock is taken: closing any descriptor of the file drops this process's locks.
        const QByteArray storeBefore = dir.readFile(QStringLiteral("management.mdb"));
        // Opened only for "busy"; rollback() is called in every case once vorbel-cli has finished,
        // ending the exclusive transaction before the store is read again.
        store::Connection other;
        if (trouble == "busy") {
            QVERIFY(other.open(dir.storePath(), store::kDatabasePassword));
            QVERIFY(other.execute("BEGIN EXCLUSIVE").ok);
        }

        // The input column is sent to the child's standard input.
        const clitest::Ran r = runCli(path, args, input);
        other.rollback();
        QVERIFY(!r.crashed);
        // On a status mismatch, both output streams are printed to show what the child said.
        QVERIFY2(r.status == status, qPrintable(r.out + r.err));
        QCOMPARE(r.out, out);
        // An empty err means standard error must be empty; otherwise only its start is compared,
        // with FILE replaced by the real path.
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.startsWith(QString(err).replace("FILE", named)), qPrintable(r.err));
        if (after.isEmpty()) {
            // Nothing written at all: the file's bytes are the same.
            QCOMPARE(dir.readFile(QStringLiteral("management.mdb")), storeBefore);
        } else {
            // A non-empty "after" is compared as the logical dump, not as bytes, because a real
            // change rewrites the file.
            QCOMPARE(dumpStore(dir.storePath()), after);
        }
        // Neither import nor a refused export may alter the input file.
        if (!file.isEmpty())
            QCOMPARE(dir.readFile(QStringLiteral("in file.csv")), file);
    }

    // Every item named: on standard output after the summary, and whole in the --report file
    // (0600), for a real import and a dry run alike; a card only when asked for.
    void namesEveryItem_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("added");
        // Items without a user name are taken in under their title or under the host of their
        // address, and each one is named on a line of its own.
        const QString lines = "taken in: Router (no user name: its account is its title)\n"
                              "taken in: nas.example.net (no user name: its account is its address's host)\n";
        const QString added = "\t1\tRouter\tadmin1\tRouter\nhttp://192.168.1.1\n"
                              "\t2\tnas.example.net\tnas-pw\thttps://nas.example.net:5001/login\n"
                              "\t3\t身份证\t\t110101199003070000\n签发机关: 北京市公安局\n";
        // Without --include-cards, the card and the item without a password are both skipped, so
        // skipped is 2.
        QTest::newRow("cards left out") << QStringList{}
            << "added 3, already there 0, skipped 2 (card (not a password; --include-cards takes it): 1, no password: 1)\n" + lines
                   + "left out: 招商银行卡 (card (not a password; --include-cards takes it))\nleft out: Empty (no password)\n"
            << added;
        // The empty "added" column makes namesEveryItem() expect the store to be plain kBase,
        // while the output and the report match the real import exactly.
        QTest::newRow("dry run") << QStringList{"--dry-run"}
            << "added 3, already there 0, skipped 2 (card (not a password; --include-cards takes it): 1, no password: 1)\n" + lines
                   + "left out: 招商银行卡 (card (not a password; --include-cards takes it))\nleft out: Empty (no password)\n"
            << QString();
        // With --include-cards the card becomes entry 4, its number in the account field and its
        // other details in the note.
        QTest::newRow("cards asked for") << QStringList{"--include-cards"}
            << "added 4, already there 0, skipped 1 (no password: 1)\n" + lines + "left out: Empty (no password)\n"
            << added + "\t4\t招商银行卡\t4111111111111111\t招商银行卡\nCardholder: Li Hua\nBrand: Visa\nExpires: 7/2029\n"
                       "Security code: 123\n";
    }

    void namesEveryItem()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, out);
        QFETCH(QString, added);
        testsupport::ProgramDir dir;
        fillStore(dir);
        const QString report = dir.file(QStringLiteral("report.txt"));
        dir.writeFile(QStringLiteral("report.txt"), "an older report");
        const clitest::Ran r = runCli(QString::fromStdString(dir.storePath()),
                                      QStringList{"import", "carol", kFixtures + "/bitwarden-kinds.json", "--report", report} + options,
                                      "pw-c\n");
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(r.out, out);
        QCOMPARE(QString::fromUtf8(dir.readFile(QStringLiteral("report.txt"))), out);
        // The report is written with mode 0600, whether it was a dry run or not.
        QCOMPARE(modeOf(report), mode_t(0600));
        QCOMPARE(dumpStore(dir.storePath()), kBase + added);
    }

    // One KeePassXC database, exported by keepassxc-cli as XML and as CSV: the second import adds
    // nothing.
    void oneDatabaseTwoFormats()
    {
        // Both imports go to carol in the same store, so the second one sees the entries made by
        // the first.
        testsupport::ProgramDir dir;
        fillStore(dir);
        const QString store = QString::fromStdString(dir.storePath());
        const clitest::Ran xml = runCli(store, {"import", "carol", kFixtures + "/keepassxc-db.xml"}, "pw-c\n");
        QVERIFY(xml.out.startsWith("added 3, already there 0, skipped 1 (in the recycle bin: 1)\n"));
        const clitest::Ran csv = runCli(store, {"import", "carol", kFixtures + "/keepassxc-db.csv"}, "pw-c\n");
        // "already there 3" means the XML and the CSV of one database turn into the same triples.
        QVERIFY2(csv.out.startsWith("added 0, already there 3, skipped 1 (in the recycle bin: 1)\n"), qPrintable(csv.out));
    }

    // The own CSV, exported to a file and imported into a user without entries, gives the same
    // triples in the same order, byte for byte.
    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("encoding");
        QTest::newRow("UTF-8") << QStringList{};
        QTest::newRow("GBK") << QStringList{"--encoding", "gbk"};
    }

    void roundTrip()
    {
        QFETCH(QStringList, encoding);
        testsupport::ProgramDir dir;
        dir.addUser(QStringLiteral("alice"), QStringLiteral("pw-a"));
        dir.addUser(QStringLiteral("carol"), QStringLiteral("pw-c"));
        // The cases cover commas, quotes, line breaks and bare CR, tabs and edge spaces, leading
        // zeros, Chinese text, characters outside the Basic Multilingual Plane, and a
        // 60000-character note.
        const QString texts[][3] = {
            {"a,b", ",,", "x, y,"},
            {"\"q\"", "p\"\"w", "\""},
            {"line\nbreak", "p\r\nw", "\r\n1\n2\r3\n"},
            {"\ttab ", " p\t", "  "},
            {"007", "0012", "00"},
            {"张三", "口令", "工作邮箱，第二行"},
            {"𠀀€", "😀", "ㄅ 𝄞 €"},
            {"long", "pw", QString(60000, QChar(u'长'))},
        };
        for (const auto& t : texts)
            dir.addEntry(QStringLiteral("alice"), t[0], t[1], t[2]);
        const QString file = dir.file(QStringLiteral("book.csv"));

        // Nothing goes to standard output when -o names the file.
        const clitest::Ran exported = runCli(QString::fromStdString(dir.storePath()),
                                             QStringList{"export", "alice", "-o", file} + encoding, "pw-a\n");
        QCOMPARE(exported.status, 0);
        QCOMPARE(exported.out, QString());
        QCOMPARE(modeOf(file), mode_t(0600));
        QCOMPARE(dir.readFile(QStringLiteral("book.csv")).startsWith("\xEF\xBB\xBF"), encoding.isEmpty());

        const clitest::Ran imported = runCli(QString::fromStdString(dir.storePath()), {"import", "carol", file}, "pw-c\n");
        QCOMPARE(imported.status, 0);
        QCOMPARE(imported.out, QStringLiteral("added 8, already there 0, skipped 0\n"));
        // carol started with no entries, so equal lists mean the same triples in the same order.
        QCOMPARE(dir.entries(QStringLiteral("carol")), dir.entries(QStringLiteral("alice")));

        // --force replaces the file, still 0600 and whole.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        // carol is exported as keepass-xml into the same book.csv path, overwriting it.
        const clitest::Ran again = runCli(QString::fromStdString(dir.storePath()),
                                          {"export", "carol", "-o", file, "--force", "--format", "keepass-xml"}, "pw-c\n");
        QCOMPARE(again.status, 0);
        QCOMPARE(modeOf(file), mode_t(0600));
        // formats::read gets only the bytes and must tell the format from the content; here it has
        // to find XML.
        const formats::Reading xml = formats::read(dir.readFile(QStringLiteral("book.csv")));
        QVERIFY2(xml.ok(), qPrintable(xml.error));
        QCOMPARE(int(xml.records.size()), 8);
        // Its title is the note's first line, here the whole note, which the reader keeps once.
        QCOMPARE(xml.records.back().note, QString(60000, QChar(u'长')));
    }
};

QTEST_GUILESS_MAIN(TestImportExport)
#include "tst_import_export.moc"
