// SPDX-License-Identifier: GPL-3.0-or-later
// Files of other password managers and our own export: each fixture as its program writes it,
// text encodings, unreadable files with their line, and what the writers give back.
#include "formats/csv_table.h"
#include "formats/formats.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace formats;

namespace {

QByteArray fixture(const QString& name)
{
    QFile f(QStringLiteral(VORBEL_FIXTURES "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return f.readAll();
}

// Records as one comparable text: account | password | note, one a line, escapes visible.
QString show(const std::vector<Record>& records)
{
    QStringList lines;
    for (const Record& r : records)
        lines << QStringList{r.account, r.password, r.note}.join(u" | ").replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
    return lines.join(u'\n');
}

QString show(const std::vector<Skipped>& skipped)
{
    QStringList parts;
    for (const Skipped& s : skipped)
        parts << s.reason + u'=' + QString::number(s.count);
    return parts.join(u", ");
}

QByteArray utf16(const QString& text, bool littleEndian)
{
    QStringEncoder e(littleEndian ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
    return (littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) + QByteArray(e.encode(text));
}

} // namespace

class TestFormats : public QObject {
    Q_OBJECT

private slots:
    void fixtures_data();
    void fixtures();
    void encodings_data();
    void encodings();
    void unreadable_data();
    void unreadable();
    void ownCsvRoundTrip_data();
    void ownCsvRoundTrip();
    void ownCsvBytes();
    void generalCsvHeaders_data();
    void generalCsvHeaders();
    void writers();
    void keepassXmlIntoKeepassxc();
    void titleAndAddress_data();
    void titleAndAddress();
};

void TestFormats::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("records");
    QTest::addColumn<QString>("skipped");

    QTest::newRow("KeePassXC CSV, nested groups") << "keepassxc.csv" << "keepassxc-csv"
        << "007 | 0013 | Bank\n"
           "li.si | tab\there | Forum\\nhttps://forum.example.org\\nline1\\nline2 \"quoted\"\n"
           "zhang.san@example.com | p,a\"ss | 工作邮箱\\nhttps://mail.example.com/\\n公司邮箱\\n第二行, 有逗号\n"
           "gone | old | Deleted"
        << "no password=1";
    QTest::newRow("KeePassXC XML: nested groups, history and recycle bin left out") << "keepassxc.xml" << "keepass-xml"
        << "007 | 0013 | Bank\n"
           "li.si | tab\there | Forum\\nhttps://forum.example.org\\nline1\\nline2 \"quoted\"\n"
           "zhang.san@example.com | p,a\"ss | 工作邮箱\\nhttps://mail.example.com/\\n公司邮箱\\n第二行, 有逗号"
        << "no password=1, in the recycle bin=1";
    QTest::newRow("Bitwarden CSV") << "bitwarden.csv" << "bitwarden-csv"
        << "li.si | pa,ss \"x\" | Forum\\nhttps://forum.example.org\\nSigned up in 2019\\nsecond line\n"
           "zhang | 007x | 网上银行\\nhttps://bank.example.cn,https://m.bank.example.cn\\nPIN: 1234\\nQuestion: 母亲的名字"
           "\\nTOTP: otpauth://totp/bank?secret=JBSWY3DPEHPK3PXP"
        << "secure note=1, no password=1";
    QTest::newRow("Bitwarden JSON") << "bitwarden.json" << "bitwarden-json"
        << "li.si | pa,ss \"x\" | Forum\\nhttps://forum.example.org\\nhttps://m.forum.example.org"
           "\\nSigned up in 2019\\nsecond line\\nPIN: 1234\n"
           "007 | 0012 | 网上银行\\nTOTP: otpauth://totp/bank?secret=JBSWY3DPEHPK3PXP"
        << "secure note=1, card=1, identity=1";
    QTest::newRow("Chrome CSV") << "chrome.csv" << "chrome-csv"
        << "zhang.san@example.com | p,ss\"word | accounts.example.com\\nhttps://accounts.example.com/signin\n"
           "li.si |  leading space | forum.example.org\\nhttps://forum.example.org/login"
        << "no user name=1";
    QTest::newRow("Chrome CSV with notes") << "chrome-note.csv" << "chrome-csv"
        << "zhang.san@example.com | p,ss\"word | accounts.example.com\\nhttps://accounts.example.com/signin"
           "\\nfirst line\\nsecond line\n"
           "007 | 0012 | bank.example.cn\\nhttps://bank.example.cn/"
        << "";
    QTest::newRow("Firefox CSV") << "firefox.csv" << "firefox-csv"
        << "zhang.san | s3cr\"et,1 | https://accounts.example.com\n"
           "admin | admin admin | http://router.local"
        << "";
    QTest::newRow("Chinese Excel, GBK") << "excel-gbk.csv" << "csv"
        << "张三 | mi,ma | https://mail.example.cn\\n工作邮箱\\n第二行\n"
           "lisi | 007 | 论坛"
        << "";
    QTest::newRow("own export") << "vorbel.csv" << "csv"
        << "zhang.san | p,ss\"word | 工作邮箱\\n第二行\n"
           "007 | 0012 | "
        << "";
}

void TestFormats::fixtures()
{
    QFETCH(QString, file);
    QFETCH(QString, format);
    QFETCH(QString, records);
    QFETCH(QString, skipped);
    const QByteArray bytes = fixture(file);
    const std::optional<Format> found = detect(bytes);
    QVERIFY(found);
    QCOMPARE(formatName(*found), format);
    const Reading r = read(bytes);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(show(r.records), records);
    QCOMPARE(show(r.skipped), skipped);
    // Named explicitly, the same.
    QCOMPARE(show(read(bytes, formatNamed(format)).records), records);
}

void TestFormats::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("用户名,口令,备注\r\n张三,\"密,码\",𠀀 outside GBK 😀\r\n");
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QTest::newRow("UTF-16 LE with BOM") << utf16(text, true);
    QTest::newRow("UTF-16 BE with BOM") << utf16(text, false);
    QTest::newRow("GB18030") << encode(text, Output::Gb18030);
}

void TestFormats::encodings()
{
    QFETCH(QByteArray, bytes);
    const Reading r = read(bytes);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(show(r.records), QStringLiteral("张三 | 密,码 | 𠀀 outside GBK 😀"));
}

void TestFormats::unreadable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("why");

    QTest::newRow("quote never closed, opened on line 3")
        << QByteArray("account,password,note\r\na,b,c\r\nd,e,\"open\r\nstill\r\nf,g,h\r\n") << 3 << "never closed";
    QTest::newRow("quote never closed in the first field of a row")
        << QByteArray("account,password\na,b\nc,d\n\"x,y\n") << 4 << "never closed";
    QTest::newRow("quote inside an unquoted field")
        << QByteArray("account,password\na,b\nc,5\" screen\n") << 3 << "quote inside a field";
    QTest::newRow("text after a closing quote, after a quoted line break")
        << QByteArray("account,password,note\na,\"b\nb\",c\nd,\"e\"x,f\n") << 4 << "after a closing quote";
    QTest::newRow("too few fields")
        << QByteArray("account,password,note\na,b,c\n\"multi\nline\",e\nf,g,h\n") << 3 << "2 fields where the header has 3";
    QTest::newRow("too many fields") << QByteArray("account,password\na,b,c\n") << 2 << "3 fields where the header has 2";
    QTest::newRow("no password column") << QByteArray("account,note\na,b\n") << 1 << "no password column";
    QTest::newRow("no user name column") << QByteArray("title,密码\na,b\n") << 1 << "no user name column";
    QTest::newRow("empty file") << QByteArray() << 1 << "empty";
    QTest::newRow("UTF-16 BOM, odd length") << QByteArray("\xFF\xFE" "a\0b", 5) << 0 << "not valid UTF-16";
    QTest::newRow("binary (a KeePass database)") << QByteArray("\x03\xD9\xA2\x9A\x67\xFB\x4B\xB5\x01\x00\x04\x00", 12)
                                                 << 1 << "not text";
    QTest::newRow("XML cut short")
        << QByteArray("<?xml version=\"1.0\"?>\n<KeePassFile>\n<Root>\n<Group>\n<Entry>\n") << 6 << "Premature end";
    QTest::newRow("XML of something else") << QByteArray("<html>\n</html>\n") << 1 << "not a KeePass XML file";
    QTest::newRow("KeePass inner XML with a protected value")
        << QByteArray("<KeePassFile><Root><Group><Entry>\n<String><Key>Password</Key>\n"
                      "<Value Protected=\"True\">c2VjcmV0</Value></String></Entry></Group></Root></KeePassFile>")
        << 3 << "protected";
    QTest::newRow("JSON broken on line 3") << QByteArray("{\n  \"items\": [\n    {\"type\": 1,,}\n  ]\n}") << 3 << "";
    QTest::newRow("Bitwarden encrypted export")
        << QByteArray("{\"encrypted\": true, \"encKeyValidation_DO_NOT_EDIT\": \"2.x\", \"items\": \"2.y\"}") << 0
        << "encrypted";
}

void TestFormats::unreadable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, why);
    const Reading r = read(bytes);
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(why), qPrintable(r.error));
    QCOMPARE(r.line, line);
    QVERIFY(r.records.empty());
}

void TestFormats::ownCsvRoundTrip_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("note");

    const QString longNote = QString(60000, u'长').replace(1000, 2, QStringLiteral("\r\n"));
    const struct {
        const char* name;
        QString account, password, note;
    } cases[] = {
        {"commas", QStringLiteral("a,b"), QStringLiteral(",,"), QStringLiteral("x, y,")},
        {"quotes", QStringLiteral("\"q\""), QStringLiteral("p\"\"w"), QStringLiteral("\"")},
        {"line breaks", QStringLiteral("a\nb"), QStringLiteral("p\r\nw"), QStringLiteral("\r\n1\n2\r3\n")},
        {"tabs and spaces", QStringLiteral("\ta "), QStringLiteral(" p\t"), QStringLiteral("  ")},
        {"leading zeros", QStringLiteral("007"), QStringLiteral("0012"), QStringLiteral("00")},
        {"Chinese", QStringLiteral("张三"), QStringLiteral("口令"), QStringLiteral("工作邮箱，第二行")},
        {"outside GBK", QStringLiteral("𠀀€"), QStringLiteral("😀"), QStringLiteral("ㄅ 𝄞 €")},
        {"formula-like", QStringLiteral("=1+1"), QStringLiteral("+cmd"), QStringLiteral("@x")},
        {"60,000-character note", QStringLiteral("long"), QStringLiteral("pw"), longNote},
    };
    for (const auto& c : cases) {
        QTest::addRow("%s, UTF-8", c.name) << int(Output::Utf8Bom) << c.account << c.password << c.note;
        QTest::addRow("%s, GBK", c.name) << int(Output::Gb18030) << c.account << c.password << c.note;
    }
}

void TestFormats::ownCsvRoundTrip()
{
    QFETCH(int, encoding);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, note);
    // Between two plain entries, so that a quoting fault shifts or swallows a neighbour.
    const std::vector<Record> written = {
        {QStringLiteral("before"), QStringLiteral("1"), QString(), QStringLiteral("1")},
        {account, password, note, QStringLiteral("2")},
        {QStringLiteral("after"), QStringLiteral("3"), QStringLiteral("n"), QStringLiteral("3")},
    };
    const QByteArray bytes = writeOwnCsv(written, Output(encoding));
    QCOMPARE(detect(bytes), std::optional(Format::Csv));
    const Reading r = read(bytes);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.records.size(), size_t(3));
    for (size_t i = 0; i < 3; ++i) {
        QCOMPARE(r.records[i].account, written[i].account);
        QCOMPARE(r.records[i].password, written[i].password);
        QCOMPARE(r.records[i].note, written[i].note);
    }
}

void TestFormats::ownCsvBytes()
{
    const std::vector<Record> records = {{QStringLiteral("张三"), QStringLiteral("p\"w"), QStringLiteral("a\nb"), QStringLiteral("7")}};
    QCOMPARE(writeOwnCsv(records),
             QByteArray("\xEF\xBB\xBF") + QStringLiteral("编号,用户名,口令,备注\r\n7,\"张三\",\"p\"\"w\",\"a\nb\"\r\n").toUtf8());
    // GBK bytes for GBK text, no BOM.
    QCOMPARE(writeOwnCsv(records, Output::Gb18030).left(9), QByteArray("\xB1\xE0\xBA\xC5,\xD3\xC3\xBB\xA7"));
}

void TestFormats::generalCsvHeaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("records");

    QTest::newRow("English, any case, spaces around")
        << QByteArray("Notes, URL ,Title,Login,PASSWORD\nn,u,t,a,p\n") << "a | p | t\\nu\\nn";
    QTest::newRow("账号 and 密码, 网址 then 备注")
        << QStringLiteral("备注,网址,账号,密码\n记,http://x.cn,张,码\n").toUtf8() << "张 | 码 | http://x.cn\\n记";
    QTest::newRow("name, user, and columns nobody asked for")
        << QByteArray("id,name,user,password,folder\n9,site,a,p,f\n") << "a | p | site";
    QTest::newRow("the same part twice is kept once")
        << QByteArray("title,url,username,password\nhttps://x.org,https://x.org,a,p\n") << "a | p | https://x.org";
}

void TestFormats::generalCsvHeaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, records);
    QCOMPARE(detect(bytes), std::optional(Format::Csv));
    const Reading r = read(bytes);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(show(r.records), records);
}

void TestFormats::writers()
{
    const std::vector<Record> records = {
        {QStringLiteral("zhang"), QStringLiteral("p,w\""), QStringLiteral("工作邮箱\n见 https://mail.example.cn/x。"), QStringLiteral("3")},
        {QStringLiteral("007"), QStringLiteral("0012"), QString(), QStringLiteral("8")},
    };
    // KeePass XML, read back by its own reader: Title, URL and Notes as the export rule says.
    const Reading xml = readKeepassXml(writeKeepassXml(records, QStringLiteral("用户")));
    QVERIFY2(xml.ok(), qPrintable(xml.error));
    QCOMPARE(show(xml.records), QStringLiteral("zhang | p,w\" | 工作邮箱\\nhttps://mail.example.cn/x\\n工作邮箱\\n见 "
                                               "https://mail.example.cn/x。\n"
                                               "007 | 0012 | 007"));

    // Carriage returns survive the XML reader's folding of line ends; a control character XML
    // cannot carry stops the export instead of vanishing from a password.
    const Reading cr = readKeepassXml(writeKeepassXml({{QStringLiteral("a"), QStringLiteral("p\rw"), QStringLiteral("x\r\ny\rz"), {}}}, QStringLiteral("g")));
    QCOMPARE(show(cr.records), QStringLiteral("a | p\\rw | x\\nx\\r\\ny\\rz"));
    QString error;
    QVERIFY(writeKeepassXml({records[0], {QStringLiteral("b"), QStringLiteral("p\x01w"), QString(), QStringLiteral("12")}}, QStringLiteral("g"), &error)
                .isEmpty());
    QVERIFY2(error.contains(u"entry 12"), qPrintable(error));

    // Bitwarden CSV: the header and a row per entry, type login, name the title.
    const CsvTable bw = readCsv(QString::fromUtf8(writeBitwardenCsv(records)));
    QVERIFY2(bw.error.isEmpty(), qPrintable(bw.error));
    QCOMPARE(bw.rows.size(), size_t(3));
    QCOMPARE(bw.rows[0].fields.join(u','), QStringLiteral("folder,favorite,type,name,notes,fields,reprompt,login_uri,"
                                                          "login_username,login_password,login_totp"));
    QCOMPARE(bw.rows[1].fields, (QStringList{QString(), QString(), QStringLiteral("login"), QStringLiteral("工作邮箱"),
                                             records[0].note, QString(), QStringLiteral("0"),
                                             QStringLiteral("https://mail.example.cn/x"), QStringLiteral("zhang"),
                                             QStringLiteral("p,w\""), QString()}));
    QCOMPARE(bw.rows[2].fields[3], QStringLiteral("007"));
    QCOMPARE(detect(writeBitwardenCsv(records)), std::optional(Format::BitwardenCsv));

    // JSON: the numbers kept, and read back.
    const QByteArray json = writeJson(records);
    QVERIFY(json.contains("\"id\": 8"));
    QCOMPARE(detect(json), std::optional(Format::Json));
    const Reading back = read(json);
    QCOMPARE(show(back.records), show(records));
}

// The KeePass XML written here is what KeePassXC's own import takes, group and fields alike.
void TestFormats::keepassXmlIntoKeepassxc()
{
    const QString cli = QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli"));
    if (cli.isEmpty())
        QSKIP("keepassxc-cli is not installed");
    QTemporaryDir dir;
    const std::vector<Record> records = {
        {QStringLiteral("zhang"), QStringLiteral("p,w\"<&>"), QStringLiteral("工作邮箱\n见 https://mail.example.cn/x。"), QStringLiteral("3")},
        {QStringLiteral("007"), QStringLiteral("0012"), QString(), QStringLiteral("8")},
        {QStringLiteral("tab\there"), QStringLiteral(" x "), QStringLiteral("\nsecond line only"), QStringLiteral("9")},
    };
    QFile xml(dir.filePath(QStringLiteral("book.xml")));
    QVERIFY(xml.open(QIODevice::WriteOnly));
    xml.write(writeKeepassXml(records, QStringLiteral("张三")));
    xml.close();

    auto run = [&](const QStringList& args, const QByteArray& input) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(cli, args);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return std::pair{p.exitCode(), p.readAllStandardOutput()};
    };
    const QString db = dir.filePath(QStringLiteral("book.kdbx"));
    const auto imported = run({QStringLiteral("import"), QStringLiteral("-q"), QStringLiteral("-p"),
                               QStringLiteral("-t"), QStringLiteral("100"), xml.fileName(), db},
                              "pw\npw\n");
    QCOMPARE(imported.first, 0);
    const auto exported = run({QStringLiteral("export"), QStringLiteral("-q"), QStringLiteral("-f"),
                               QStringLiteral("csv"), db},
                              "pw\n");
    QCOMPARE(exported.first, 0);
    const CsvTable table = readCsv(QString::fromUtf8(exported.second));
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    QCOMPARE(table.rows.size(), size_t(4));
    QStringList got;
    for (size_t i = 1; i < table.rows.size(); ++i)
        got << table.rows[i].fields.mid(0, 6).join(u" | ");
    got.sort();
    QCOMPARE(got.join(u'\n'),
             QStringLiteral("张三 | 007 | 007 | 0012 |  | \n"
                            "张三 | tab\there | tab\there |  x  |  | \nsecond line only\n"
                            "张三 | 工作邮箱 | zhang | p,w\"<&> | https://mail.example.cn/x | 工作邮箱\n见 https://mail.example.cn/x。"));
}

void TestFormats::titleAndAddress_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::newRow("empty note") << "" << "acct" << "";
    QTest::newRow("first line, CRLF") << "标题\r\nhttp://a.example/x?y=1." << "标题" << "http://a.example/x?y=1";
    QTest::newRow("note starting with a line break") << "\nwww.example.org/p," << "acct" << "www.example.org/p";
    QTest::newRow("address in parentheses, CJK stop") << "(see https://w.example/A_(b)) 和 https://two.example"
                                                      << "(see https://w.example/A_(b)) 和 https://two.example"
                                                      << "https://w.example/A_(b)";
    QTest::newRow("address ended by CJK punctuation") << "见HTTPS://x.example/路径" << "见HTTPS://x.example/路径"
                                                      << "HTTPS://x.example/";
    QTest::newRow("no address") << "mailto:a@b.c ftp://x" << "mailto:a@b.c ftp://x" << "";
}

void TestFormats::titleAndAddress()
{
    QFETCH(QString, note);
    QFETCH(QString, title);
    QFETCH(QString, address);
    QCOMPARE(titleOf({QStringLiteral("acct"), QStringLiteral("pw"), note, {}}), title);
    QCOMPARE(firstWebAddress(note), address);
}

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
