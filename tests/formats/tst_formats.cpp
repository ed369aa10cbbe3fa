// SPDX-License-Identifier: GPL-3.0-or-later
// Files of other password managers and our own export: each fixture as its program writes it,
// text encodings, unreadable files with their line, and what the writers give back.
#include "formats/csv_table.h"
#include "formats/formats.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace formats;

namespace {

// Reads the whole file from the VORBEL_FIXTURES directory. A missing file stops the run through
// qFatal instead of failing just one row.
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

// Gives "reason=count" pairs joined by ", ". An empty vector gives an empty string, which the rows
// with nothing skipped expect.
QString show(const std::vector<Skipped>& skipped)
{
    QStringList parts;
    for (const Skipped& s : skipped)
        parts << s.reason + u'=' + QString::number(s.count);
    return parts.join(u", ");
}

// Items named to the user, one a line: "-" for left out, "+" for taken in otherwise.
QString show(const std::vector<NamedItem>& named)
{
    QStringList lines;
    for (const NamedItem& n : named)
        lines << QString(n.leftOut ? QStringLiteral("- ") : QStringLiteral("+ ")) + n.title + QStringLiteral(" (") + n.what + u')';
    return lines.join(u'\n');
}

// Puts the byte-order mark that matches the byte order in front: FF FE for little-endian, FE FF
// for big-endian.
QByteArray utf16(const QString& text, bool littleEndian)
{
    QStringEncoder e(littleEndian ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
    return (littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) + QByteArray(e.encode(text));
}

// A pipe's worth of bytes: read once, a piece at a time, never sought.
class Pipe : public QIODevice {
public:
    // Opened read-only at construction, so it can be read at once.
    explicit Pipe(const QByteArray& bytes) : bytes_(bytes) { open(QIODevice::ReadOnly); }
    // Being sequential tells readers that it cannot seek and that its size is unknown, like a real
    // pipe.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 most) override
    {
        // Copies at most what is left. Once at_ reaches the end, n is 0 and nothing more is
        // returned.
        const qint64 n = std::min<qint64>(most, bytes_.size() - at_);
        std::copy_n(bytes_.constData() + at_, n, data);
        at_ += n;
        return n;
    }
    // Writing is refused with -1.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    // Offset into bytes_ of the next byte to hand out.
    qint64 at_ = 0;
};

// Reads through Input as the import does; the records kept as they are handed on.
Reading readThrough(QIODevice& raw, std::vector<Record>& taken)
{
    // The largest qint64 as the bound, so no input in these tests can hit it.
    Input in(raw, std::numeric_limits<qint64>::max());
    in.start(std::nullopt);
    // Each record handed on is moved into taken; the tests compare taken rather than the Reading's
    // own records.
    Reading r = read(in, std::nullopt, {}, [&](Record&& rec) { taken.push_back(std::move(rec)); });
    // A fault that Input found is copied onto the result together with Input's line number, so
    // callers check a single Reading.
    if (!in.error.isEmpty())
        r.fail(in.line, in.error);
    return r;
}

} // namespace

class TestFormats : public QObject {
    Q_OBJECT

private slots:
    void fixtures_data();
    void fixtures();
    void encodings_data();
    void encodings();
    void longFileInPieces_data();
    void longFileInPieces();
    void jsonItemsOneByOne_data();
    void jsonItemsOneByOne();
    void readUpToABound_data();
    void readUpToABound();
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
    void everyItemNamed_data();
    void everyItemNamed();
    void oneDatabaseTwoFormats();
    void otpInKeepassxcForm_data();
    void otpInKeepassxcForm();
};

// Each row names a fixture, the format that detection must name, the records as show() prints
// them, and the skip tally.
void TestFormats::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("records");
    QTest::addColumn<QString>("skipped");

    // The CSV and XML rows below expect the same records and skips, as both describe one set of
    // entries.
    QTest::newRow("KeePassXC CSV: nested groups kept, recycle bin left out") << "keepassxc.csv" << "keepassxc-csv"
        << "007 | 0013 | Bank\n"
           "li.si | tab\there | Forum\\nhttps://forum.example.org\\nline1\\nline2 \"quoted\"\\nGroup: 邮箱\n"
           "zhang.san@example.com | p,a\"ss | 工作邮箱\\nhttps://mail.example.com/\\n公司邮箱\\n第二行, 有逗号\\nGroup: 邮箱/工作"
        << "no password=1, in the recycle bin=1";
    QTest::newRow("KeePassXC XML: nested groups kept, history and recycle bin left out") << "keepassxc.xml" << "keepass-xml"
        << "007 | 0013 | Bank\n"
           "li.si | tab\there | Forum\\nhttps://forum.example.org\\nline1\\nline2 \"quoted\"\\nGroup: 邮箱\n"
           "zhang.san@example.com | p,a\"ss | 工作邮箱\\nhttps://mail.example.com/\\n公司邮箱\\n第二行, 有逗号\\nGroup: 邮箱/工作"
        << "no password=1, in the recycle bin=1";
    QTest::newRow("Bitwarden CSV") << "bitwarden.csv" << "bitwarden-csv"
        << "li.si | pa,ss \"x\" | Forum\\nhttps://forum.example.org\\nSigned up in 2019\\nsecond line\n"
           "zhang | 007x | 网上银行\\nhttps://bank.example.cn,https://m.bank.example.cn\\nPIN: 1234\\nQuestion: 母亲的名字"
           "\\nTOTP: otpauth://totp/bank?secret=JBFHX9CSUMMI2IFV\n"
           "Wifi |  | The key is on the router"
        << "no password=1";
    QTest::newRow("Bitwarden JSON") << "bitwarden.json" << "bitwarden-json"
        << "li.si | pa,ss \"x\" | Forum\\nhttps://forum.example.org\\nhttps://m.forum.example.org"
           "\\nSigned up in 2019\\nsecond line\\nPIN: 1234\n"
           "007 | 0012 | 网上银行\\nTOTP: otpauth://totp/bank?secret=JBFHX9CSUMMI2IFV\n"
           "Wifi |  | The key is on the router"
        << "card (not a password; --include-cards takes it)=1, identity=1";
    // An empty skipped string: nothing in this file is left out.
    QTest::newRow("Chrome CSV") << "chrome.csv" << "chrome-csv"
        << "zhang.san@example.com | p,ss\"word | accounts.example.com\\nhttps://accounts.example.com/signin\n"
           "li.si |  leading space | forum.example.org\\nhttps://forum.example.org/login\n"
           "example.net | password-only | example.net\\nhttps://example.net/"
        << "";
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
    // The program's own export keeps leading zeros and an empty note: "007 | 0012 | ".
    QTest::newRow("own export") << "vorbel.csv" << "csv"
        << "zhang.san | p,ss\"word | 工作邮箱\\n第二行\n"
           "007 | 0012 | "
        << "";
}

// Detection must find the row's format. Reading then runs twice, once left to detection and once
// with the format named through formatNamed, and both must give the same records.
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
    // One quoted field holds a comma. The note holds a character outside GBK and an emoji, both of
    // which need surrogate pairs in UTF-16 and four-byte forms in GB18030.
    const QString text = QStringLiteral("用户名,口令,备注\r\n张三,\"密,码\",𠀀 outside GBK 😀\r\n");
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QTest::newRow("UTF-16 LE with BOM") << utf16(text, true);
    QTest::newRow("UTF-16 BE with BOM") << utf16(text, false);
    // The GB18030 row is written with the program's own encode.
    QTest::newRow("GB18030") << encode(text, Output::Gb18030);
}

// Every encoding reads back to the same single record; the header line is not a record.
void TestFormats::encodings()
{
    QFETCH(QByteArray, bytes);
    const Reading r = read(bytes);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(show(r.records), QStringLiteral("张三 | 密,码 | 𠀀 outside GBK 😀"));
}

// A file far longer than one piece read, its characters cut at every piece's end somewhere: each
// encoding carries the cut character over whole, from a file read twice (the encoding told from
// all of it) and from a pipe (told from its start).
void TestFormats::longFileInPieces_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("pipe");
    for (const bool pipe : {false, true}) {
        const char* how = pipe ? ", from a pipe" : "";
        QTest::newRow(qPrintable(QStringLiteral("UTF-8%1").arg(how))) << int(Encoding::Utf8) << pipe;
        QTest::newRow(qPrintable(QStringLiteral("UTF-16 LE%1").arg(how))) << int(Encoding::Utf16LE) << pipe;
        QTest::newRow(qPrintable(QStringLiteral("UTF-16 BE%1").arg(how))) << int(Encoding::Utf16BE) << pipe;
        QTest::newRow(qPrintable(QStringLiteral("GB18030%1").arg(how))) << int(Encoding::Gb18030) << pipe;
    }
}

void TestFormats::longFileInPieces()
{
    QFETCH(int, encoding);
    QFETCH(bool, pipe);
    std::vector<Record> written;
    QString text = QStringLiteral("用户名,口令,备注\r\n");
    // Rows of odd lengths, so that the pieces' ends fall inside characters of every width.
    for (int i = 0; text.size() < 600000; ++i) {
        // Each record is kept in written, so every field can be compared after reading.
        const Record r{QStringLiteral("张三%1").arg(i), QStringLiteral("密码😀%1").arg(i), QString(i % 7 + 1, QChar(0x4E2D)) + QStringLiteral("𠀀a")};
        text += r.account + u',' + r.password + u',' + r.note + QStringLiteral("\r\n");
        written.push_back(r);
    }
    // The last branch covers Gb18030, the only encoding left.
    const QByteArray bytes = Encoding(encoding) == Encoding::Utf8      ? text.toUtf8()
                             : Encoding(encoding) == Encoding::Utf16LE ? utf16(text, true)
                             : Encoding(encoding) == Encoding::Utf16BE ? utf16(text, false)
                                                                       : encode(text, Output::Gb18030);
    // 3 × 256 × 1024 = 786,432 bytes; the encoded file must be larger than that.
    QVERIFY(bytes.size() > 3 * 256 * 1024);
    std::vector<Record> taken;
    // The buffer reads a copy, so bytes stays untouched for the Pipe. Both devices are built, but
    // only the one the row picks is read.
    QByteArray copy = bytes;
    QBuffer file(&copy);
    file.open(QIODevice::ReadOnly);
    Pipe piped(bytes);
    const Reading r = readThrough(pipe ? static_cast<QIODevice&>(piped) : file, taken);
    QVERIFY2(r.ok(), qPrintable(QStringLiteral("line %1: %2").arg(r.line).arg(r.error)));
    QCOMPARE(taken.size(), written.size());
    // Equality of whole records, so every character of every field must survive the cuts.
    QVERIFY(taken == written);
}

// JSON's items are handed on one by one as they are read; brackets and quotes inside texts do
// not end them, and a fault in the document's frame is found with its line as in one piece.
void TestFormats::jsonItemsOneByOne_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("records");
    QTest::addColumn<QString>("error");
    // Brackets and quotes inside the folder name, item names and a password must not end an item
    // early. A 20-digit number as a password comes back as its digits. An item named "items" is
    // just a name.
    QTest::newRow("Bitwarden, brackets and quotes in texts")
        << QByteArray("{\"encrypted\": false, \"folders\": [{\"id\": \"f\", \"name\": \"]}\"}], \"items\": [\n"
                      "{\"type\": 1, \"name\": \"a]\\\"}[\", \"login\": {\"username\": \"u\", \"password\": \"p,}\"}},\n"
                      "{\"type\": 1, \"name\": \"items\", \"login\": {\"username\": \"v\", \"password\": 12345678901234567890}}\n]}")
        << "u | p,} | a]\"}[\nv | 12345678901234567890 | items" << "";
    QTest::newRow("Bitwarden, items before encrypted")
        << QByteArray("{\"items\": [{\"type\": 1, \"login\": {\"username\": \"u\", \"password\": \"p\"}}], \"encrypted\": true}")
        << "" << "0: the file is an encrypted Bitwarden export; export it unencrypted";
    // Only the line is given; the expected text "3: " matches any message after it.
    QTest::newRow("own JSON, a comma missing between entries")
        << QByteArray("[\n {\"account\": \"a\", \"password\": \"b\"}\n {\"account\": \"c\", \"password\": \"d\"}\n]") << ""
        << "3: ";
    QTest::newRow("own JSON, never closed")
        << QByteArray("[\n {\"account\": \"a\", \"password\": \"b\"},\n {\"account\": \"c\",\n") << "" << "4: ";
    QTest::newRow("own JSON, a fault inside the second entry")
        << QByteArray("[\n {\"account\": \"a\", \"password\": \"b\"},\n {\"account\":\n \"c\" \"password\": \"d\"}\n]") << ""
        << "4: ";
    // A string among the entries is passed over without error, and the following object still
    // becomes a record.
    QTest::newRow("own JSON, an entry that is no object")
        << QByteArray("[\"x\", {\"account\": \"a\", \"password\": \"b\"}]") << "a | b | " << "";
}

// Each row is read twice: as a stream through a Pipe, and as a whole byte array.
void TestFormats::jsonItemsOneByOne()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, records);
    QFETCH(QString, error);
    Pipe piped(bytes);
    std::vector<Record> taken;
    const Reading r = readThrough(piped, taken);
    // Passes when "line: error" starts with the row's prefix, or when no error is expected and the
    // read succeeded. An empty prefix matches any text, so the next check also requires success
    // exactly when no error is expected.
    QVERIFY2(QStringLiteral("%1: %2").arg(r.line).arg(r.error).startsWith(error) || (error.isEmpty() && r.ok()),
             qPrintable(QStringLiteral("%1: %2").arg(r.line).arg(r.error)));
    QCOMPARE(r.ok(), error.isEmpty());
    if (r.ok())
        QCOMPARE(show(taken), records);
    // The same bytes read whole agree.
    const Reading whole = read(bytes);
    QCOMPARE(whole.ok(), r.ok());
    QCOMPARE(whole.line, r.line);
}

// No more than the bound is read of a file, a pipe or XML's bytes; a file just at it is read whole.
void TestFormats::readUpToABound_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<bool>("tooLarge");
    // 300,000 rows of 10 bytes after the header: 3 MB against a bound of 2 MB.
    QTest::newRow("file past the bound") << 300000 << false << false << true;
    QTest::newRow("pipe past the bound") << 300000 << true << false << true;
    QTest::newRow("pipe past the bound, bytes as they are") << 300000 << true << true << true;
    QTest::newRow("file within the bound") << 100000 << false << false << false;
    QTest::newRow("pipe within the bound") << 100000 << true << false << false;
}

void TestFormats::readUpToABound()
{
    QFETCH(int, rows);
    QFETCH(bool, pipe);
    QFETCH(bool, raw);
    QFETCH(bool, tooLarge);
    QByteArray bytes = "account,password\n";
    for (int i = 0; i < rows; ++i)
        bytes += QByteArray::number(100000 + i) + ",pw\n";
    QByteArray copy = bytes;
    QBuffer file(&copy);
    file.open(QIODevice::ReadOnly);
    Pipe piped(bytes);
    QIODevice& raw_ = pipe ? static_cast<QIODevice&>(piped) : file;
    Input in(raw_, 2 << 20);
    // The raw row starts Input with startRaw; the others start it through start like the import.
    if (raw)
        in.startRaw();
    else
        in.start(std::nullopt);
    qint64 given = 0;
    // Pulls pieces of 1 << 16 = 65,536 bytes until an empty piece ends the input.
    while (true) {
        const QByteArray piece = in.read(1 << 16);
        if (piece.isEmpty())
            break;
        given += piece.size();
    }
    // tooLarge is set exactly when the input passes the bound, and an error is set with it. What
    // is handed out never exceeds the bound.
    QCOMPARE(in.tooLarge, tooLarge);
    QCOMPARE(in.error.isEmpty(), !tooLarge);
    QVERIFY(given <= 2 << 20);
    // The input is all ASCII, so the bytes handed out equal the file's size when it fits.
    if (!tooLarge)
        QCOMPARE(given, qint64(bytes.size()));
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
    // An empty reason matches any message, so only the line, 3, is checked.
    QTest::newRow("JSON broken on line 3") << QByteArray("{\n  \"items\": [\n    {\"type\": 1,,}\n  ]\n}") << 3 << "";
    QTest::newRow("Bitwarden encrypted export")
        << QByteArray("{\"encrypted\": true, \"encKeyValidation_DO_NOT_EDIT\": \"2.x\", \"items\": \"2.y\"}") << 0
        << "encrypted";
}

// A failed read always leaves no records.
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

    // 60,000 copies of one character, with the two at index 1000 replaced by "\r\n". The length
    // stays 60,000.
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
    // Each case is written twice, as UTF-8 with BOM and as GB18030. The rows named GBK use
    // Output::Gb18030, which also carries the characters outside GBK.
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
    // The written bytes must be detected as the generic Csv format. All three records come back
    // with account, password and note equal; the fourth field is not compared.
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
    // The BOM, then the header and each row ending in CRLF. The id comes first and unquoted, and
    // every text field is quoted. The inner quote is doubled, so p"w becomes "p""w", and the
    // note's bare \n stays as it is inside quotes.
    QCOMPARE(writeOwnCsv(records),
             QByteArray("\xEF\xBB\xBF") + QStringLiteral("编号,用户名,口令,备注\r\n7,\"张三\",\"p\"\"w\",\"a\nb\"\r\n").toUtf8());
    // GBK bytes for GBK text, no BOM.
    QCOMPARE(writeOwnCsv(records, Output::Gb18030).left(9), QByteArray("\xB1\xE0\xBA\xC5,\xD3\xC3\xBB\xA7"));
}

void TestFormats::generalCsvHeaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("records");

    // Headers match in any case, with spaces trimmed. The note is built as title, then address,
    // then notes, whatever the column order: "t\nu\nn".
    QTest::newRow("English, any case, spaces around")
        << QByteArray("Notes, URL ,Title,Login,PASSWORD\nn,u,t,a,p\n") << "a | p | t\\nu\\nn";
    QTest::newRow("账号 and 密码, 网址 then 备注")
        << QStringLiteral("备注,网址,账号,密码\n记,http://x.cn,张,码\n").toUtf8() << "张 | 码 | http://x.cn\\n记";
    // The id column is recognised and dropped: 9 appears nowhere. The unknown folder column goes
    // into the note as "folder: f".
    QTest::newRow("name, user, and a column without a place of its own into the note")
        << QByteArray("id,name,user,password,folder\n9,site,a,p,f\n") << "a | p | site\\nfolder: f";
    // 序号 is kept as "序号: 1". The unnamed 8th column becomes "column 8: e". Unknown columns follow
    // the known parts in file order.
    QTest::newRow("网站, 名称, 站点's neighbours and unknown columns in the file's order")
        << QStringLiteral("序号,网站,名称,帐号,口令,说明,问题,,答案\n1,www.x.cn,X,张,码,记,Q,e,A\n").toUtf8()
        << "张 | 码 | X\\nwww.x.cn\\n记\\n序号: 1\\n问题: Q\\ncolumn 8: e\\n答案: A";
    // Title and address are the same text, so it appears only once in the note.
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
    // Ids 3 and 8. The second record has an empty note, so its title falls back to the account.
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
    // The password p\rw comes back exact. The note comes back as its first line "x", then the
    // whole original note.
    QCOMPARE(show(cr.records), QStringLiteral("a | p\\rw | x\\nx\\r\\ny\\rz"));
    QString error;
    // A \x01 in a password makes the writer return nothing. The error names the entry by its id,
    // 12.
    QVERIFY(writeKeepassXml({records[0], {QStringLiteral("b"), QStringLiteral("p\x01w"), QString(), QStringLiteral("12")}}, QStringLiteral("g"), &error)
                .isEmpty());
    QVERIFY2(error.contains(u"entry 12"), qPrintable(error));

    // Bitwarden CSV: the header and a row per entry, type login, name the title.
    const CsvTable bw = readCsv(QString::fromUtf8(writeBitwardenCsv(records)));
    QVERIFY2(bw.error.isEmpty(), qPrintable(bw.error));
    QCOMPARE(bw.rows.size(), size_t(3));
    QCOMPARE(bw.rows[0].fields.join(u','), QStringLiteral("folder,favorite,type,name,notes,fields,reprompt,login_uri,"
                                                          "login_username,login_password,login_totp"));
    // The name is the note's first line, the notes field holds the whole note, reprompt is "0",
    // login_uri is the first web address, and totp is empty.
    QCOMPARE(bw.rows[1].fields, (QStringList{QString(), QString(), QStringLiteral("login"), QStringLiteral("工作邮箱"),
                                             records[0].note, QString(), QStringLiteral("0"),
                                             QStringLiteral("https://mail.example.cn/x"), QStringLiteral("zhang"),
                                             QStringLiteral("p,w\""), QString()}));
    // With an empty note, the name is the account "007".
    QCOMPARE(bw.rows[2].fields[3], QStringLiteral("007"));
    QCOMPARE(detect(writeBitwardenCsv(records)), std::optional(Format::BitwardenCsv));

    // JSON: the numbers kept, and read back.
    const QByteArray json = writeJson(records);
    // The id is written as a JSON number. Reading the output back gives the same show() text,
    // which ignores ids.
    QVERIFY(json.contains("\"id\": 8"));
    QCOMPARE(detect(json), std::optional(Format::Json));
    const Reading back = read(json);
    QCOMPARE(show(back.records), show(records));
}

// The KeePass XML written here is what KeePassXC's own import takes, group and fields alike.
void TestFormats::keepassXmlIntoKeepassxc()
{
    // Skipped when the command-line tool is not on the search path.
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

    // Runs the tool with the offscreen platform so that it needs no display. The input is written
    // to stdin and the channel closed, so the tool sees the end of its input. It waits up to 60
    // seconds and returns the exit code with stdout.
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
    // The password is given on stdin twice for import and once for export.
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
    // A header plus the three entries.
    QCOMPARE(table.rows.size(), size_t(4));
    QStringList got;
    // The first six fields of each entry, sorted, so the order of the tool's export does not
    // matter. The first field is the group name given to writeKeepassXml.
    for (size_t i = 1; i < table.rows.size(); ++i)
        got << table.rows[i].fields.mid(0, 6).join(u" | ");
    got.sort();
    // The third record's note starts with a line break. Its title falls back to the account, and
    // the note keeps its leading "\n".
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
    // The title stops before "\r\n", and the address drops its final ".".
    QTest::newRow("first line, CRLF") << "标题\r\nhttp://a.example/x?y=1." << "标题" << "http://a.example/x?y=1";
    QTest::newRow("note starting with a line break") << "\nwww.example.org/p," << "acct" << "www.example.org/p";
    // The balanced ")" inside A_(b) stays, while the ")" that closes "(see" is dropped. Only the
    // first of the two addresses is returned.
    QTest::newRow("address in parentheses, CJK stop") << "(see https://w.example/A_(b)) 和 https://two.example"
                                                      << "(see https://w.example/A_(b)) 和 https://two.example"
                                                      << "https://w.example/A_(b)";
    // The scheme matches in any case, and the address ends at the first CJK character, leaving the
    // "/".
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


void TestFormats::everyItemNamed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("includeCards");
    QTest::addColumn<QString>("records");
    QTest::addColumn<QString>("named");

    // "+" lines name items taken in differently and "-" lines name items left out. An item without
    // a user name gets its title as the account, and an item without a password is left out.
    QTest::newRow("spreadsheet: 网站 and 名称 into the note, an unknown column as name: value")
        << "spreadsheet.csv" << false
        << "lihua12306 | tr@in1 | 火车票\\nwww.12306.cn\\n常用\\n安全问题: 母亲的名字\n"
           "QQ邮箱 | qq-pw | QQ邮箱\\nhttps://mail.qq.com/"
        << "+ QQ邮箱 (no user name: its account is its title)\n"
           "- 路由器 (no password)";
    // A missing user name falls back to the title, or else to the address's host without port or
    // path. A secure note is kept with an empty password. The card and the empty item are named as
    // left out.
    QTest::newRow("Bitwarden: login without user name, secure note, card left out")
        << "bitwarden-kinds.json" << false
        << "Router | admin1 | Router\\nhttp://192.168.1.1\n"
           "nas.example.net | nas-pw | https://nas.example.net:5001/login\n"
           "身份证 |  | 110101199003070000\\n签发机关: 北京市公安局"
        << "+ Router (no user name: its account is its title)\n"
           "+ nas.example.net (no user name: its account is its address's host)\n"
           "- 招商银行卡 (card (not a password; --include-cards takes it))\n"
           "- Empty (no password)";
    // With includeCards, the card becomes a record with its number as the password and is no
    // longer named as left out.
    QTest::newRow("Bitwarden: the card asked for")
        << "bitwarden-kinds.json" << true
        << "Router | admin1 | Router\\nhttp://192.168.1.1\n"
           "nas.example.net | nas-pw | https://nas.example.net:5001/login\n"
           "身份证 |  | 110101199003070000\\n签发机关: 北京市公安局\n"
           "招商银行卡 | 4111111111111111 | 招商银行卡\\nCardholder: Li Hua\\nBrand: Visa\\nExpires: 7/2029\\nSecurity code: 123"
        << "+ Router (no user name: its account is its title)\n"
           "+ nas.example.net (no user name: its account is its address's host)\n"
           "- Empty (no password)";
    // The CSV and XML forms of one database expect the same records and the same named items.
    for (const char* file : {"keepassxc-db.csv", "keepassxc-db.xml"})
        QTest::newRow(file) << file << false
            << "007 | 0012 | 网上银行\\nhttps://bank.example.cn\\nTOTP: otpauth://totp/%E7%BD%91%E4%B8%8A%E9%93%B6%E8%A1%8C:007"
               "?secret=JBFHX9CSUMMI2IFV&period=30&digits=6&issuer=%E7%BD%91%E4%B8%8A%E9%93%B6%E8%A1%8C\n"
               "zhang.san@example.com | p,a\"ss | 工作邮箱\\nhttps://mail.example.com/\\n公司邮箱\\nGroup: 邮箱\n"
               "Router | admin1 | Router\\nhttp://192.168.1.1\\nGroup: 邮箱"
            << "+ Router (no user name: its account is its title)\n"
               "- Old forum (in the recycle bin)";
}

void TestFormats::everyItemNamed()
{
    QFETCH(QString, file);
    QFETCH(bool, includeCards);
    QFETCH(QString, records);
    QFETCH(QString, named);
    Options options;
    options.includeCards = includeCards;
    // The format is left to detection, and only the options differ between rows.
    const Reading r = read(fixture(file), std::nullopt, options);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(show(r.records), records);
    QCOMPARE(show(r.named), named);
}

// One KeePassXC database written by keepassxc-cli as CSV and as XML gives the same entries, so
// importing both adds nothing twice.
void TestFormats::oneDatabaseTwoFormats()
{
    // Both files must read without error and give identical show() text.
    const Reading csv = read(fixture(QStringLiteral("keepassxc-db.csv")));
    const Reading xml = read(fixture(QStringLiteral("keepassxc-db.xml")));
    QVERIFY(csv.ok() && xml.ok());
    QCOMPARE(show(csv.records), show(xml.records));
}

void TestFormats::otpInKeepassxcForm_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");
    // The label and issuer come from the title "A b", and an empty user becomes "none". The secret
    // loses its space and is upper-cased, period defaults to 30, and digits 8 is kept.
    QTest::newRow("label and issuer from the entry") << "otpauth://totp/x?secret=jbsw%20y3dp&digits=8" << "A b" << ""
        << "otpauth://totp/A%20b:none?secret=JBSWY3DP&period=30&digits=8&issuer=A%20b";
    // Without a title, the issuer and label prefix are the fixed text shown, and "@" in the user
    // is escaped. encoder is kept, the algorithm is upper-cased, and digits defaults to 6.
    QTest::newRow("no title, Steam, SHA256") << "otpauth://totp/y?secret=AB&encoder=steam&algorithm=sha256&period=60" << "" << "u@x"
        << "otpauth://totp/KeePassXC:u%40x?secret=AB&period=60&digits=6&issuer=KeePassXC&encoder=steam&algorithm=SHA256";
    // A value already in this form comes back unchanged.
    QTest::newRow("its own form stays") << "otpauth://totp/A:u?secret=AB&period=30&digits=6&issuer=A" << "A" << "u"
        << "otpauth://totp/A:u?secret=AB&period=30&digits=6&issuer=A";
    // A value that is not an otpauth address passes through unchanged.
    QTest::newRow("a bare seed stays") << "JBFHX9CSUMMI2IFV" << "A" << "u" << "JBFHX9CSUMMI2IFV";
}

void TestFormats::otpInKeepassxcForm()
{
    QFETCH(QString, value);
    QFETCH(QString, title);
    QFETCH(QString, user);
    QFETCH(QString, expected);
    QCOMPARE(keepassxcOtp(value, title, user), expected);
}

// Only data is tested here, so the main builds no GUI application.
QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
