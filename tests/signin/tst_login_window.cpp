// SPDX-License-Identifier: GPL-3.0-or-later
// The login window on real widgets over a real store in a temporary program directory.
#include "book/main_window.h"
#include "app/book_handover.h"
#include "app/startup.h"
#include "shell/store_problem.h"
#include "shell/text936.h"
#include "signin/login_window.h"
#include "tests/support/message_boxes.h"
#include "tests/support/program_dir.h"
#include "store/keys.h"
#include "tests/support/skin_files.h"

#include <sqlite3.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::ProgramDir;

namespace {

void closeMainWindows()
{
    // Deletes every main window a sign-in opened, so each test starts with none.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<book::MainWindow*>(w)) delete w;
}

int mainWindows()
{
    // Counts the top-level main windows, which is how the tests tell whether a sign-in opened the
    // book.
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<book::MainWindow*>(w)) ++n;
    return n;
}

}  // namespace

class TestLoginWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::setupFonts(); }
    void cleanup() { closeMainWindows(); }

    // Each _data function fills the rows that the test of the same name fetches.
    void windowAndControls();
    void signInRules_data();
    void signInRules();
    void lastUserAtStart_data();
    void lastUserAtStart();
    void lastUserReplacesALink_data();
    void lastUserReplacesALink();
    void spaceRefusedPasteKept();
    void boxesTakeSixteenBytes();
    void enterStartsOneAttempt_data();
    void enterStartsOneAttempt();
    void signInBeforeTheStoreIsOpen_data();
    void signInBeforeTheStoreIsOpen();
    void storeUnavailableAtStart_data();
    void storeUnavailableAtStart();
    void unreadableStoreAtSignIn_data();
    void unreadableStoreAtSignIn();
    void readOnlyStoreToldAtStart_data();
    void readOnlyStoreToldAtStart();
    void escapeClosesTheWindow();
};

void TestLoginWindow::windowAndControls()
{
    ProgramDir dir;
    signin::LoginWindow w(dir.path());
    app::leadToTheBook(w);
    QCOMPARE(w.windowTitle(), QStringLiteral("Vorbel账号管家--V5.0"));
    // The window has a fixed size of 313 x 229. With its minimum equal to its maximum, it cannot
    // be resized.
    QCOMPARE(w.size(), QSize(313, 229));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The link lies inside the window, where it can be seen and clicked.
    QVERIFY(w.rect().contains(w.删除用户_超级链接框1->geometry()));
    QCOMPARE(w.删除用户_超级链接框1->text(), QStringLiteral("管理用户"));
    QCOMPARE(w.口令_编辑框->echoMode(), QLineEdit::Password);
    // Three characters, a blank among them, show as three asterisks, one for each character.
    w.口令_编辑框->setText(QStringLiteral("a 口"));
    QCOMPARE(w.口令_编辑框->displayText(), QStringLiteral("***"));
    w.口令_编辑框->clear();
    // A screen reader hears each box by the words of the label beside it.
    const auto spokenName = [](QWidget* control) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
        return a ? a->text(QAccessible::Name) : QString();
    };
    QCOMPARE(spokenName(w.用户名_编辑框), QStringLiteral("用户名"));
    QCOMPARE(spokenName(w.口令_编辑框), QStringLiteral("口令"));
    QCOMPARE(spokenName(w.登陆_按钮), QStringLiteral("登陆"));
    QCOMPARE(spokenName(w.删除用户_超级链接框1), QStringLiteral("管理用户"));
    // Neither button turns into the default button when it gets focus.
    QVERIFY(!w.登陆_按钮->autoDefault() && !w.按钮1->autoDefault());
    // The object names match the member names. Later tests find controls by these strings through
    // findChild.
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("用户名_编辑框")), w.用户名_编辑框);
    // The banner is drawn whole inside the box, keeping its 479 x 166 shape.
    QCOMPARE(w.图片框1->picture().size(), QSize(479, 166));
    const QRect drawn = w.图片框1->pictureRect();
    QVERIFY(w.图片框1->rect().contains(drawn));
    // Cross-multiplying checks the 479:166 shape to within one pixel of height. For example, 300
    // wide by 104 high gives 300*166 = 49800 and 104*479 = 49816. The difference of 16 is under
    // 479.
    QVERIFY(qAbs(drawn.width() * 166 - drawn.height() * 479) < 479);
}

void TestLoginWindow::signInRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    // focus names the object that must hold focus after a refused attempt. lastUser is the bytes
    // expected in skin.ini afterwards.
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<QString>("nameAfter");
    QTest::addColumn<QString>("passwordAfter");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QByteArray>("lastUser");

    const QString name = QStringLiteral("用户名_编辑框");
    const QString pw = QStringLiteral("口令_编辑框");
    // An unknown name empties both boxes and sends focus back to the name box.
    QTest::newRow("unknown name") << "carol" << "x" << "此用户没有创建" << "" << "" << name << QByteArray();
    // Names are compared with exact letter case, so Alice does not find alice.
    QTest::newRow("name differing in letter case") << "Alice" << "secret" << "此用户没有创建" << "" << "" << name
                                                   << QByteArray();
    QTest::newRow("empty name, even with a password") << "" << "secret" << "请输入用户名" << "" << "" << name
                                                      << QByteArray();
    // A known name with a wrong password keeps the name but clears the password. The name is saved
    // as the last user even though the attempt failed.
    QTest::newRow("wrong password") << "alice" << "wrong" << "您输入的口令错误！" << "alice" << "" << pw
                                     << QByteArray("alice");
    QTest::newRow("empty password of a user who has one") << "alice" << "" << "您输入的口令错误！" << "alice" << "" << pw
                                                           << QByteArray("alice");
    // A user stored without a password still cannot sign in with an empty box; a different message
    // asks for the password.
    QTest::newRow("empty password of a user without one") << "nopass" << "" << "请输入口令！" << "nopass" << "" << pw
                                                           << QByteArray("nopass");
    QTest::newRow("Chinese name, wrong password") << "张三" << "x" << "您输入的口令错误！" << "张三" << "" << pw
                                                  << QByteArray("\xd5\xc5\xc8\xfd");
    // The password box is emptied once the sign-in is accepted: it is not kept for the session.
    QTest::newRow("accepted") << "张三" << "口令12" << "" << "张三" << "" << "" << QByteArray("\xd5\xc5\xc8\xfd");
}

void TestLoginWindow::signInRules()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, nameAfter);
    QFETCH(QString, passwordAfter);
    QFETCH(QString, focus);
    QFETCH(QByteArray, lastUser);

    ProgramDir dir;
    dir.addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    dir.addUser(QStringLiteral("nopass"), QString());
    dir.addUser(QStringLiteral("张三"), QStringLiteral("口令12"));
    // skin.ini begins as "previous". The lastUser column then shows whether each attempt overwrote
    // it.
    dir.writeFile(QStringLiteral("skin.ini"), "previous");
    testsupport::MessageBoxes boxes;
    signin::LoginWindow w(dir.path());
    app::leadToTheBook(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.用户名_编辑框->setText(name);
    w.口令_编辑框->setText(password);

    // The click is handled synchronously; every check below runs right after it returns.
    w.登陆_按钮->click();

    QCOMPARE(boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(w.用户名_编辑框->text(), nameAfter);
    QCOMPARE(w.口令_编辑框->text(), passwordAfter);
    QCOMPARE(dir.readFile(QStringLiteral("skin.ini")), lastUser);
    if (message.isEmpty()) {
        QVERIFY(w.isHidden());
        QCOMPARE(mainWindows(), 1);
        // After an accepted sign-in, the login window's own store connection is closed.
        QVERIFY(!w.登陆_外部数据库.isOpen());
    } else {
        QVERIFY(w.isVisible());
        QCOMPARE(mainWindows(), 0);
        // focusWidget gives the widget that last had focus in this window, even while a message
        // box is up.
        QCOMPARE(w.focusWidget()->objectName(), focus);
    }
}

void TestLoginWindow::lastUserAtStart_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("missing file") << "missing" << QByteArray() << QString();
    QTest::newRow("empty file") << "file" << QByteArray() << QString();
    QTest::newRow("a name") << "file" << QByteArray("alice") << QStringLiteral("alice");
    QTest::newRow("a Chinese name") << "file" << QByteArray("\xd5\xc5\xc8\xfd") << QStringLiteral("张三");
    // The bytes after the zero byte are dropped; only "bob" is shown.
    QTest::newRow("text ends at a zero byte") << "file" << QByteArray("bob\0tail", 8) << QStringLiteral("bob");
    // The stored name may be longer than the box allows. readLastUser returns it whole, and only
    // the box cuts it.
    QTest::newRow("longer than 16 bytes is shown whole") << "file" << shell::toCodePage936(QStringLiteral("一二三四五六七八九十"))
                                                         << QStringLiteral("一二三四五六七八九十");
    QTest::newRow("only the first 64 KB are read")
        << "file" << QByteArray(200 * 1024, 'a') << QString(signin::kLastUserReadLimit, u'a');
    // Nothing will ever write to it: reading must not wait for a writer.
    QTest::newRow("a pipe") << "pipe" << QByteArray() << QString();
}

void TestLoginWindow::lastUserAtStart()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    ProgramDir dir;
    if (file == QLatin1String("file")) dir.writeFile(QStringLiteral("skin.ini"), bytes);
    // A FIFO named skin.ini with no writer. Opening or reading it must not block the window's
    // construction.
    if (file == QLatin1String("pipe")) QCOMPARE(::mkfifo(QFile::encodeName(dir.file(QStringLiteral("skin.ini"))).constData(), 0600), 0);
    signin::LoginWindow w(dir.path());
    app::leadToTheBook(w);
    QCOMPARE(signin::readLastUser(dir.path()), shown);
    // The box holds at most maxLength characters, so the long rows show only their beginning.
    QCOMPARE(w.用户名_编辑框->text(), shown.left(w.用户名_编辑框->maxLength()));
    // With a name already filled in, focus starts in the password box; otherwise it starts in the
    // name box.
    QCOMPARE(w.focusWidget(), shown.isEmpty() ? w.用户名_编辑框 : w.口令_编辑框);
    // The store is opened once the window has been painted.
    QVERIFY(!w.登陆_外部数据库.isOpen());
    w.show();
    QTRY_VERIFY(w.登陆_外部数据库.isOpen());
    // Showing the window opens the store exactly once.
    QCOMPARE(w.connectionOpens(), 1);
}

void TestLoginWindow::signInBeforeTheStoreIsOpen_data()
{
    QTest::addColumn<bool>("storeThere");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("lastUser");
    QTest::newRow("accepted") << true << "secret" << QStringList() << QByteArray("alice");
    QTest::newRow("wrong password") << true << "x" << QStringList{"您输入的口令错误！"} << QByteArray("alice");
    // The start says the store cannot be opened; the attempt then keeps the texts, as every
    // attempt that could not read the store does.
    QTest::newRow("no store") << false << "secret" << QStringList{""} << QByteArray("alice");
}

void TestLoginWindow::signInBeforeTheStoreIsOpen()
{
    // As the program starts: the key is still being derived in a thread when the user presses
    // Enter, before the window was ever painted. The attempt waits and then goes as usual.
    QFETCH(bool, storeThere);
    QFETCH(QString, password);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, lastUser);
    ProgramDir dir(storeThere);
    if (storeThere) dir.addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    dir.writeFile(QStringLiteral("skin.ini"), QByteArray("alice"));
    // Clears the cached keys so DeriveAhead really has to derive, and the attempt has to wait for
    // it.
    store::keys::forgetDerivedKeys();
    testsupport::MessageBoxes boxes;
    // Starts deriving the key for this store before the window exists, the way the program's
    // start-up does.
    store::keys::DeriveAhead deriving(dir.storePath(), store::kDatabasePassword);
    signin::LoginWindow w(dir.path());
    app::leadToTheBook(w);
    w.口令_编辑框->setText(password);
    // Return is pressed on a window that was never shown, so the store opens through the attempt
    // and not through the first paint.
    QTest::keyClick(w.口令_编辑框, Qt::Key_Return);
    if (!messages.isEmpty() && messages.first().isEmpty())
        messages.first() = shell::storeUnavailableText(QString::fromStdString(dir.storePath()));
    QCOMPARE(boxes.texts(), messages);
    // The attempt opened the store once. The first paint later must not open it a second time or
    // repeat the message.
    QCOMPARE(w.connectionOpens(), 1);
    QCOMPARE(mainWindows(), messages.isEmpty() ? 1 : 0);
    // skin.ini was written with alice beforehand, so this row checks it still holds alice after
    // the attempt, even when there is no store.
    QCOMPARE(dir.readFile(QStringLiteral("skin.ini")), lastUser);
    // Nothing is left to do after the first paint.
    w.show();
    QTest::qWait(50);
    QCOMPARE(w.connectionOpens(), 1);
    QCOMPARE(boxes.texts(), messages);
}

// The name replaces whatever bears the file's name; a file a link points to is never written.
void TestLoginWindow::lastUserReplacesALink_data()
{
    QTest::addColumn<bool>("targetThere");
    QTest::newRow("link to a file") << true;
    QTest::newRow("link to nowhere") << false;
}

void TestLoginWindow::lastUserReplacesALink()
{
    QFETCH(bool, targetThere);
    ProgramDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    if (targetThere) QVERIFY(testsupport::writeFile(target, "someone else's"));
    const QString skinIni = dir.file(QStringLiteral("skin.ini"));
    // skin.ini is made a symbolic link, pointing either at an existing file or at a path that does
    // not exist.
    QVERIFY(QFile::link(target, skinIni));
    dir.addUser(QStringLiteral("张三"), QStringLiteral("pw"));
    testsupport::MessageBoxes boxes;
    signin::LoginWindow w(dir.path());
    app::leadToTheBook(w);
    w.用户名_编辑框->setText(QStringLiteral("张三"));
    w.口令_编辑框->setText(QStringLiteral("wrong"));
    // A wrong password still saves the last user. That is enough to make the program write
    // skin.ini.
    w.登陆_按钮->click();

    // The link itself is replaced by a regular file holding the name. Its target is not followed.
    QCOMPARE(QFileInfo(skinIni).isSymLink(), false);
    QCOMPARE(dir.readFile(QStringLiteral("skin.ini")), shell::toCodePage936(QStringLiteral("张三")));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(skinIni).constData(), &st), 0);
    // The new file is readable and writable by its owner only.
    QCOMPARE(st.st_mode & 0777, 0600u);
    QCOMPARE(QFile::exists(target), targetThere);
    if (targetThere) QCOMPARE(testsupport::readFile(target), QByteArray("someone else's"));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*skin.ini*")}, QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("skin.ini")});
}

void TestLoginWindow::spaceRefusedPasteKept()
{
    ProgramDir dir;
    signin::LoginWindow w(dir.path());
    app::leadToTheBook(w);
    w.show();
    w.用户名_编辑框->setFocus();
    testsupport::typeText(w.用户名_编辑框, QStringLiteral("a b"));
    // Shift+Space is refused too, so no space reaches the box in either case.
    QTest::keyClick(w.用户名_编辑框, Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(w.用户名_编辑框->text(), QStringLiteral("ab"));
    // Only the key is refused: a pasted blank stays.
    QApplication::clipboard()->setText(QStringLiteral(" c"));
    w.用户名_编辑框->paste();
    // The pasted " c" goes in with its blank; only typed blanks are refused.
    QCOMPARE(w.用户名_编辑框->text(), QStringLiteral("ab c"));
    // The password box takes blanks.
    testsupport::typeText(w.口令_编辑框, QStringLiteral("p w"));
    QCOMPARE(w.口令_编辑框->text(), QStringLiteral("p w"));
}

void TestLoginWindow::boxesTakeSixteenBytes()
{
    ProgramDir dir;
    signin::LoginWindow w(dir.path());
    app::leadToTheBook(w);
    for (QLineEdit* box : {w.用户名_编辑框, w.口令_编辑框}) {
        // Nine characters are typed and eight are kept. At two bytes each in code page 936, eight
        // fill the sixteen bytes.
        testsupport::typeText(box, QStringLiteral("一二三四五六七八九"));
        QCOMPARE(box->text(), QStringLiteral("一二三四五六七八"));
    }
}

void TestLoginWindow::enterStartsOneAttempt_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // 3 controls × 5 key combinations give 15 rows.
    for (const char* control : {"用户名_编辑框", "口令_编辑框", "登陆_按钮"}) {
        const QString c = QString::fromUtf8(control);
        QTest::addRow("%s return", control) << c << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::addRow("%s keypad enter", control) << c << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::addRow("%s shift+return", control) << c << int(Qt::Key_Return) << int(Qt::ShiftModifier);
        QTest::addRow("%s ctrl+return", control) << c << int(Qt::Key_Return) << int(Qt::ControlModifier);
        QTest::addRow("%s alt+return", control) << c << int(Qt::Key_Return) << int(Qt::AltModifier);
    }
}

void TestLoginWindow::enterStartsOneAttempt()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ProgramDir dir;
    testsupport::MessageBoxes boxes;
    signin::LoginWindow w(dir.path());
    app::leadToTheBook(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The row names a control by its object name. findChild returns nullptr for an unknown name.
    QWidget* target = w.findChild<QWidget*>(control);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The name is empty, so one attempt yields exactly one 请输入用户名 box. A key handled twice would
    // add a second box.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请输入用户名")});
}

void TestLoginWindow::storeUnavailableAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("not a database") << "garbage";
    QTest::newRow("wrong key") << "wrong key";
}

void TestLoginWindow::storeUnavailableAtStart()
{
    QFETCH(QString, kind);
    // Built with false, the folder has no store, which the "missing" row uses as it stands.
    ProgramDir dir(false);
    const QString path = QString::fromStdString(dir.storePath());
    if (kind == QLatin1String("garbage")) {
        // 4096 bytes of 'x' fill the place of the store, so the file is not a database.
        dir.writeFile(QStringLiteral("management.mdb"), QByteArray(4096, 'x'));
    } else if (kind == QLatin1String("wrong key")) {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        // A table created under another key: the file is a real encrypted database, but the
        // program's key cannot open it.
        sqlite3_exec(db, "PRAGMA key='another';CREATE TABLE management (username TEXT, password1 TEXT, password2 TEXT);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    testsupport::MessageBoxes boxes;
    signin::LoginWindow w(dir.path());
    app::leadToTheBook(w);
    w.show();
    // QTRY waits because the store is opened only after the first paint.
    QTRY_COMPARE(boxes.texts(), QStringList{shell::storeUnavailableText(path)});
    QVERIFY(boxes.texts().first().contains(QStringLiteral("management.mdb")));
    // A sign-in tries the store again, and says it still cannot be opened rather than that the
    // user is missing; the texts stay.
    w.用户名_编辑框->setText(QStringLiteral("alice"));
    w.口令_编辑框->setText(QStringLiteral("secret"));
    w.登陆_按钮->click();
    // Each failed sign-in adds the same text once more to the list.
    QCOMPARE(boxes.texts(), (QStringList{shell::storeUnavailableText(path), shell::storeUnavailableText(path)}));
    QCOMPARE(w.用户名_编辑框->text(), QStringLiteral("alice"));
    QCOMPARE(w.口令_编辑框->text(), QStringLiteral("secret"));
}

// A store that cannot be read is never taken for a missing user or an empty book: the user is
// told, the texts stay, no window opens and nothing is written to the file.
void TestLoginWindow::unreadableStoreAtSignIn_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("message");
    QTest::newRow("damaged user directory") << "management" << "damaged";
    QTest::newRow("damaged entry table") << "alice" << "damaged";
    QTest::newRow("another program holds the store") << "lock" << "busy";
}

void TestLoginWindow::unreadableStoreAtSignIn()
{
    QFETCH(QString, trouble);
    QFETCH(QString, message);
    ProgramDir dir;
    dir.addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    // alice gets 300 entries before the window opens.
    for (int i = 0; i < 300; ++i) dir.addEntry(QStringLiteral("alice"), QStringLiteral("site%1").arg(i), QStringLiteral("pw"), {});
    const QString path = QString::fromStdString(dir.storePath());
    testsupport::MessageBoxes boxes;
    signin::LoginWindow w(dir.path());
    app::leadToTheBook(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The window's own connection is open before the trouble starts, so the attempt meets damage
    // or a lock on a store it already holds.
    QTRY_VERIFY(w.登陆_外部数据库.isOpen());
    store::Connection other;
    if (trouble == QLatin1String("lock")) {
        QVERIFY(other.open(dir.storePath(), store::kDatabasePassword));
        // A second connection holds an exclusive transaction, so the window's reads find the store
        // busy.
        QVERIFY(other.execute("BEGIN EXCLUSIVE").ok);
    } else {
        QVERIFY(dir.damageTable(trouble));
    }
    // The store's bytes before the attempt. The comparison below shows the attempt wrote nothing.
    const QByteArray before = dir.readFile(QStringLiteral("management.mdb"));
    w.用户名_编辑框->setText(QStringLiteral("alice"));
    w.口令_编辑框->setText(QStringLiteral("secret"));
    QElapsedTimer clock;
    clock.start();
    w.登陆_按钮->click();
    // Elapsed time in milliseconds, so a lock wait that runs too long fails the test.
    const qint64 took = clock.elapsed();
    // Ending the other transaction frees the store for the retry at the end.
    other.rollback();

    QCOMPARE(boxes.texts(), QStringList{message == QLatin1String("busy") ? shell::storeBusyText() : shell::storeDamagedText(path)});
    if (message != QLatin1String("busy")) QVERIFY(boxes.texts().first().contains(QStringLiteral("management.mdb")));
    // The busy attempt must give up within twice kLockWait. The elapsed time is printed when the
    // check fails.
    QVERIFY2(took < 2 * store::kLockWait.count(), qPrintable(QString::number(took)));
    QCOMPARE(w.用户名_编辑框->text(), QStringLiteral("alice"));
    QCOMPARE(w.口令_编辑框->text(), QStringLiteral("secret"));
    QVERIFY(w.isVisible());
    QCOMPARE(mainWindows(), 0);
    QVERIFY(w.登陆_外部数据库.isOpen());
    QCOMPARE(dir.readFile(QStringLiteral("management.mdb")), before);

    // Once the store can be read again, the same texts sign in.
    if (message == QLatin1String("busy")) {
        w.登陆_按钮->click();
        QCOMPARE(mainWindows(), 1);
    }
}

void TestLoginWindow::readOnlyStoreToldAtStart_data()
{
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("folderWritable");
    QTest::newRow("file read-only") << false << true;
    QTest::newRow("folder read-only") << true << false;
    QTest::newRow("both writable") << true << true;
}

void TestLoginWindow::readOnlyStoreToldAtStart()
{
    QFETCH(bool, fileWritable);
    QFETCH(bool, folderWritable);
    {
        // The skin library goes in once per process, into a folder that takes it.
        ProgramDir skinned;
        // The skin is applied in a folder that is thrown away, so this test's own folder holds
        // only the store.
        app::applyProgramSkin(skinned.path());
    }
    ProgramDir dir;
    dir.addUser(QStringLiteral("alice"), QStringLiteral("a"));
    const QString path = QString::fromStdString(dir.storePath());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray file = QFile::encodeName(path);
    // Root writes whatever the modes say: the files go to an ordinary user, and the window
    // starts as that user.
    const bool root = geteuid() == 0;
    // Under root, the files and the process move to another user, because root would write
    // whatever the modes say.
    const uid_t user = root ? 65534 : geteuid();
    if (root) {
        QCOMPARE(chown(folder.constData(), user, user), 0);
        QCOMPARE(chown(file.constData(), user, user), 0);
    }
    // 0400 leaves the file readable only.
    QCOMPARE(chmod(file.constData(), fileWritable ? 0600 : 0400), 0);
    // 0500 lets the folder be entered and listed, but nothing can be created in it.
    QCOMPARE(chmod(folder.constData(), folderWritable ? 0700 : 0500), 0);
    // Switching only the effective user lets the guard switch back afterwards.
    if (root) QCOMPARE(seteuid(user), 0);
    // Runs on every exit path. It gives back root and restores write access to the folder, so
    // ProgramDir can remove it.
    const auto restore = qScopeGuard([&] {
        if (root) seteuid(0);
        chmod(folder.constData(), 0700);
    });

    testsupport::MessageBoxes boxes;
    signin::LoginWindow w(dir.path());
    app::leadToTheBook(w);
    w.show();
    // The read-only text is expected if either the file or the folder cannot be written.
    const QStringList told = fileWritable && folderWritable ? QStringList{} : QStringList{shell::storeReadOnlyText(path)};
    QTRY_COMPARE(boxes.texts(), told);
    if (!told.isEmpty()) QVERIFY(told.first().endsWith(path));
    // Then the program goes on: the store is read as usual.
    w.用户名_编辑框->setText(QStringLiteral("alice"));
    w.口令_编辑框->setText(QStringLiteral("wrong"));
    w.登陆_按钮->click();
    // The read-only notice stays the only extra text, and the wrong password is still reported as
    // usual.
    QCOMPARE(boxes.texts(), told + QStringList{QStringLiteral("您输入的口令错误！")});
}

void TestLoginWindow::escapeClosesTheWindow()
{
    ProgramDir dir;
    auto* w = new signin::LoginWindow(dir.path());
    // Closing the window then deletes it, which QPointer can detect.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // guard turns null once the window is deleted, so QTRY_VERIFY below waits for the deletion
    // itself.
    QPointer<signin::LoginWindow> guard(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // Escape is sent to the focused password box, so the key travels up from a child control.
    QTest::keyClick(w->口令_编辑框, Qt::Key_Escape);
    QTRY_VERIFY(guard.isNull());
}

QTEST_MAIN(TestLoginWindow)
#include "tst_login_window.moc"
