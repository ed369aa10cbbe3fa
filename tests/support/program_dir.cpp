// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/program_dir.h"

#include "store/statements.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QWidget>

namespace testsupport {

namespace {

// Builds the template once per process by running make-store from VORBEL_BUILD_DIR. The static
// temporary directory keeps the file until exit, and later calls return the cached path without
// running it again.
QString templateStore()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("template.mdb"));
        const QString build = qEnvironmentVariable("VORBEL_BUILD_DIR");
        QProcess::execute(build + QStringLiteral("/make-store"), {path});
    }
    return path;
}

std::string utf8(const QString& s)
{
    return s.toStdString();
}

}  // namespace

ProgramDir::ProgramDir() : ProgramDir(true) {}

ProgramDir::ProgramDir(bool withStore) : dir_(std::make_unique<QTemporaryDir>())
{
    if (!withStore) return;
    // Each ProgramDir gets its own copy of the template, so tests never share a store. Setting the
    // permissions afterwards gives the owner read and write, whatever permissions the copy ended
    // up with.
    const QString target = QString::fromStdString(storePath());
    QFile::copy(templateStore(), target);
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

std::string ProgramDir::storePath() const
{
    return store::storePath(utf8(path()));
}

bool ProgramDir::exec(const QString& sql)
{
    store::Connection c;
    // False both when the store will not open with the store key and when the statement's result
    // is not ok.
    if (!c.open(storePath(), store::kDatabasePassword)) return false;
    return c.execute(utf8(sql)).ok;
}

void ProgramDir::addUser(const QString& name, const QString& password)
{
    store::Connection c;
    c.open(storePath(), store::kDatabasePassword);
    c.execute(store::sql::userInsert(utf8(name), utf8(password), utf8(password)));
    c.execute(store::sql::entryTableCreate(utf8(name)));
}

void ProgramDir::addEntry(const QString& user, const QString& account, const QString& password, const QString& note)
{
    store::Connection c;
    c.open(storePath(), store::kDatabasePassword);
    // Reads the "ID" column of the nextId query as text and passes it to nextNumber. The resulting
    // text becomes the new entry's id.
    const store::NextNumber n =
        store::nextNumber(store::readAsText(c.query(store::sql::nextId(utf8(user))).read("ID")));
    c.execute(store::sql::entryInsert(utf8(user), n.text, utf8(account), utf8(password), utf8(note)));
}

QStringList ProgramDir::users()
{
    store::Connection c;
    c.open(storePath(), store::kDatabasePassword);
    QStringList out;
    // Column 1 of each userList row is read as text, keeping the rows in the order the query
    // returns them.
    for (store::Result r = c.query(store::sql::userList()); !r.atEnd(); r.moveNext())
        out << QString::fromStdString(store::readAsText(r.read(1)));
    return out;
}

QStringList ProgramDir::entries(const QString& user)
{
    store::Connection c;
    c.open(storePath(), store::kDatabasePassword);
    QStringList out;
    // Columns 2, 3 and 4 are joined with "|". For example, account "mail", password "pw" and note
    // "" give "mail|pw|".
    for (store::Result r = c.query(store::sql::entryListing(utf8(user))); !r.atEnd(); r.moveNext())
        out << QString::fromStdString(store::readAsText(r.read(2)) + "|" + store::readAsText(r.read(3)) + "|"
                                      + store::readAsText(r.read(4)));
    return out;
}

bool ProgramDir::tableExists(const QString& exactName)
{
    store::Connection c;
    c.open(storePath(), store::kDatabasePassword);
    // Matches sqlite_master rows of type 'table' whose name equals the argument exactly. The name
    // goes through quote before it is spliced into the string literal.
    store::Result r = c.query("select name from sqlite_master where type='table' and name='"
                              + store::sql::quote(utf8(exactName)) + "'");
    return !r.atEnd();
}

QString ProgramDir::storedPassword(const QString& user)
{
    store::Connection c;
    c.open(storePath(), store::kDatabasePassword);
    // Returns the "password1" column of the row that userLookup finds for the user, as text.
    return QString::fromStdString(store::readAsText(c.query(store::sql::userLookup(utf8(user))).read("password1")));
}

bool ProgramDir::damageTable(const QString& table)
{
    int page = 0;
    {
        store::Connection c;
        if (!c.open(storePath(), store::kDatabasePassword)) return false;
        const store::Result r = c.query("select rootpage from sqlite_master where name='" + store::sql::quote(utf8(table)) + "'");
        page = r.read(1).number;
        // A write of another program: connections that keep pages in memory read them again.
        if (!c.execute("create table damage_ahead (x INT)").ok || !c.execute("drop table damage_ahead").ok) return false;
    }
    // Page numbers start at 1, and page 1 holds the schema, so a table root page is never below 2.
    if (page < 2) return false;
    QFile f(QString::fromStdString(storePath()));
    // Seeks to the middle of the root page. For example, root page 3 gives (3 - 1) × 1024 + 512 =
    // 2560.
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * kStorePageSize + kStorePageSize / 2)) return false;
    // True only when all 16 bytes were written.
    return f.write(QByteArray(16, '\x5a')) == 16;
}

QByteArray ProgramDir::readFile(const QString& name) const
{
    QFile f(file(name));
    // A file that cannot be opened gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void ProgramDir::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    // Truncates any earlier content; when the file cannot be opened, nothing is written and no
    // failure is reported.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

void typeText(QWidget* widget, const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        QString ch = text.mid(i, 1);
        // A surrogate pair is sent as one event carrying both code units, and i++ skips the low
        // half. For example, an emoji becomes a single key press rather than two.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) ch = text.mid(i++, 2);
        const QChar c = ch.at(0);
        // Printable ASCII maps to the Qt key of its upper-case code, so 'a' gives Key_A. Any other
        // character, such as '汉', is sent as Key_unknown with only its text.
        const Qt::Key key = c.unicode() < 0x80 && c.isPrint() ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, widget, key, ch, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, ch, Qt::NoModifier);
    }
}

}  // namespace testsupport
