// SPDX-License-Identifier: GPL-3.0-or-later
// The new-user and user-administration windows on real widgets over a real store.
#include "shell/message_box.h"
#include "app/startup.h"
#include "shell/store_problem.h"
#include "shell/typing_limit.h"
#include "signin/admin_window.h"
#include "signin/login_window.h"
#include "signin/new_user_window.h"
#include "accounts/accounts.h"
#include "shell/text936.h"
#include "tests/support/message_boxes.h"
#include "tests/support/program_dir.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QPointer>
#include <QTest>
#include <QTimer>

using testsupport::MessageBoxes;
using testsupport::ProgramDir;

namespace {

// The same order from code page 936 bytes (ASCII letters folded), where Qt has no Chinese
// collation: GB2312's common characters are in pinyin order.
int compareByCodePage936(const QString& a, const QString& b)
{
    // Folds letter case with toLower before encoding, so "Bob" and "bob" give equal bytes and
    // compare as 0; the byte arrays are then compared lexicographically. A result of 0 is a tie,
    // which the caller breaks.
    const QByteArray x = shell::toCodePage936(a.toLower());
    const QByteArray y = shell::toCodePage936(b.toLower());
    return x < y ? -1 : (y < x ? 1 : 0);
}

// The administration list's order over texts (accounts::orderUserNames).
void sortUserNames(QStringList& names)
{
    // Converts the names to UTF-8 std::string, lets accounts::orderUserNames put them in order,
    // then refills the same list. The names come back in the new order and the list keeps its
    // size. The reserve call only avoids repeated growth while copying.
    std::vector<std::string> utf8;
    utf8.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names)
        utf8.push_back(name.toStdString());
    accounts::orderUserNames(utf8);
    names.clear();
    for (const std::string& name : utf8)
        names << QString::fromStdString(name);
}


// Returns the first visible top-level widget whose qobject_cast to Dialog succeeds, or nullptr. A
// dialog that is only hidden is not returned, so the callers' checks against nullptr treat a
// hidden but undeleted dialog as gone.
template <typename Dialog>
Dialog* shownDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// Opens a dialog the way the login window does and runs `act` on it inside its modal loop.
// A dialog still up after `act` is closed, so a failing test cannot hang.
template <typename Dialog>
void throughLogin(signin::LoginWindow& login, void (signin::LoginWindow::*open)(), std::function<void(Dialog*)> act)
{
    // A zero-delay single shot runs only once `open` has started the dialog's modal event loop, so
    // `act` sees the dialog as shown. If no Dialog is visible by then, `act` never runs and the
    // flags the caller records inside it stay false. Using `login` as the context object drops the
    // call if the login window is destroyed first.
    QTimer::singleShot(0, &login, [act] {
        if (Dialog* d = shownDialog<Dialog>()) act(d);
    });
    // Repeats every 3000 ms while `open` blocks and closes any visible Dialog, which ends its
    // modal loop. Being local, it is destroyed, and so stopped, when throughLogin returns.
    QTimer guard;
    guard.setInterval(3000);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (Dialog* d = shownDialog<Dialog>()) d->close();
    });
    guard.start();
    (login.*open)();
}

// Collects the column-0 text of each top-level item in display order; child items are not visited.
QStringList listed(const QTreeWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
    return names;
}

// Searches column 0 for an exact match and makes the first hit current. A failed QVERIFY here
// returns from this helper only, so the calling test goes on and fails at its later checks.
void selectUser(signin::AdminWindow& w, const QString& name)
{
    const auto found = w.管理_超级列表框->findItems(name, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    w.管理_超级列表框->setCurrentItem(found.first());
}

// "busy": `other` holds the store as another program would; otherwise the user directory is damaged.
void troubleTheStore(ProgramDir& dir, const QString& trouble, store::Connection& other)
{
    // For "busy", a second connection opens the store with the program's password and takes an
    // exclusive transaction, holding the store until the caller calls other.rollback(). Any other
    // value damages the management table instead. A failed QVERIFY only leaves this helper, which
    // is why callers test QTest::currentTestFailed() right after.
    if (trouble == QLatin1String("busy")) {
        QVERIFY(other.open(dir.storePath(), store::kDatabasePassword));
        QVERIFY(other.execute("BEGIN EXCLUSIVE").ok);
    } else {
        QVERIFY(dir.damageTable(QStringLiteral("management")));
    }
}

}  // namespace

// Each private slot runs as one test, in declaration order, and every window is built over a
// ProgramDir made inside that test.
class TestUserWindows : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test, so every window the tests build has the program's fonts.
    void initTestCase() { app::setupFonts(); }

    // New-user window.
    void newUserWindowLayout();
    // Each _data slot adds rows, and the slot of the same name without _data runs once per row
    // with those values fetched by QFETCH.
    void creationRules_data();
    void creationRules();
    void namesThatCannotBeTables_data();
    void namesThatCannotBeTables();
    void enterStartsOneCreationAttempt_data();
    void enterStartsOneCreationAttempt();
    void refusedInsertIsNotASuccess();
    void creationOverAnUnreadableStore_data();
    void creationOverAnUnreadableStore();
    void waysOutOfTheNewUserWindow_data();
    void waysOutOfTheNewUserWindow();

    // User-administration window.
    void userListSortedFirstSelected();
    void namesInChineseOrder_data();
    void namesInChineseOrder();
    void noUserWithAnEmptyStore();
    void deletion_data();
    void deletion();
    void deletedUserIsGoneForGood();
    void deletionWithoutAnEntryTable();
    void deletionFailingPartWayChangesNothing();
    void passwordChange_data();
    void passwordChange();
    void administrationOverAnUnreadableStore_data();
    void administrationOverAnUnreadableStore();
    void userListThatCannotBeRead();
    void passwordChangeTheStoreRefused();
    void enterInAdministrationBoxesDoesNothing();
    void popUpMenuEntries();
    void waysOutOfTheAdministrationWindow_data();
    void waysOutOfTheAdministrationWindow();
};

// ---- New-user window ------------------------------------------------------------------------

void TestUserWindows::newUserWindowLayout()
{
    ProgramDir dir;
    app::applyProgramSkin(dir.path());  // puts the skin's style sheet on, as in the program
    signin::NewUserWindow w(dir.path(), {});
    QCOMPARE(w.windowTitle(), QStringLiteral("新建用户"));
    // Checks the fixed size, then that each direct child lies wholly inside the window's
    // rectangle, naming the child by object name when one does not.
    QCOMPARE(w.size(), QSize(239, 199));
    for (QWidget* c : w.findChildren<QWidget*>())
        if (c->parentWidget() == &w) QVERIFY2(w.rect().contains(c->geometry()), qPrintable(c->objectName()));
    QCOMPARE(w.标签1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(w.新建密码_编辑框->echoMode(), QLineEdit::Password);
    QCOMPARE(w.新建密码_编辑框1->echoMode(), QLineEdit::Password);
    // With autoDefault off, neither button becomes the default button for Enter;
    // enterStartsOneCreationAttempt checks that Enter gives exactly one attempt.
    QVERIFY(!w.新建_按钮->autoDefault() && !w.新建退出_按钮->autoDefault());
    // Types fifteen ASCII letters and then one Han character into each box: the Han character is
    // refused and the fifteen letters stay. Both password boxes echo those fifteen characters as
    // fifteen asterisks.
    for (QLineEdit* box : {w.新建用户名_编辑框, w.新建密码_编辑框, w.新建密码_编辑框1}) {
        testsupport::typeText(box, QStringLiteral("abcdefghijklmno中"));
        QCOMPARE(box->text(), QStringLiteral("abcdefghijklmno"));
        if (box != w.新建用户名_编辑框) QCOMPARE(box->displayText(), QString(15, QLatin1Char('*')));
    }
}

void TestUserWindows::creationRules_data()
{
    // boxesAfter holds the texts of the name, password and repeated-password boxes after the
    // click, in that order; focus is the object name of the widget that should hold focus
    // afterwards.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("boxesAfter");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("created");

    const QString nameBox = QStringLiteral("新建用户名_编辑框");
    const QString pwBox = QStringLiteral("新建密码_编辑框");
    // The first three rows fix the order of the checks. An empty name is reported before a
    // password mismatch, and a mismatch before a taken name. For example, "bob", "a", "b" reports
    // the mismatch, keeps "bob", empties both passwords and focuses the password box.
    QTest::newRow("empty name even with different passwords")
        << "" << "a" << "b" << "请输入用户名" << QStringList{"", "", ""} << nameBox << false;
    QTest::newRow("different passwords even with a taken name")
        << "bob" << "a" << "b" << "您二次口令不一致，请重新输入" << QStringList{"bob", "", ""} << pwBox << false;
    QTest::newRow("a taken name keeps the passwords")
        << "bob" << "a" << "a" << "用户名重复，请重新输入" << QStringList{"", "a", "a"} << nameBox << false;
    QTest::newRow("both passwords empty empties nothing")
        << "carol" << "" << "" << "请输入口令" << QStringList{"carol", "", ""} << pwBox << false;
    QTest::newRow("created") << "carol" << "p1" << "p1" << "成功创建用户" << QStringList{"", "", ""} << nameBox << true;
    QTest::newRow("created, Chinese name") << "张三" << "口令" << "口令" << "成功创建用户" << QStringList{"", "", ""}
                                           << nameBox << true;
    // Text can reach the boxes past their limit; the login box could never take it back.
    QTest::newRow("a password of 17 bytes") << "carol" << "口令口令口令口令a" << "口令口令口令口令a"
                                             << shell::passwordTooLongText() << QStringList{"carol", "", ""} << pwBox
                                             << false;
    QTest::newRow("a password of 16 bytes") << "carol" << "口令口令口令口令" << "口令口令口令口令" << "成功创建用户"
                                             << QStringList{"", "", ""} << nameBox << true;
}

void TestUserWindows::creationRules()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, repeated);
    QFETCH(QString, message);
    QFETCH(QStringList, boxesAfter);
    QFETCH(QString, focus);
    QFETCH(bool, created);

    ProgramDir dir;
    dir.addUser(QStringLiteral("bob"), QStringLiteral("pw"));
    MessageBoxes boxes;
    int handedBack = 0;
    // Heap-allocated and watched through QPointer because a successful creation makes the window
    // go away by itself; on every other path the test deletes it.
    QPointer<signin::NewUserWindow> w = new signin::NewUserWindow(dir.path(), [&] { ++handedBack; });
    w->show();
    w->新建用户名_编辑框->setText(name);
    w->新建密码_编辑框->setText(password);
    w->新建密码_编辑框1->setText(repeated);

    w->新建_按钮->click();

    QCOMPARE(boxes.texts(), QStringList{message});
    QCOMPARE((QStringList{w->新建用户名_编辑框->text(), w->新建密码_编辑框->text(), w->新建密码_编辑框1->text()}),
             boxesAfter);
    // Excluding "bob" keeps the taken-name row from counting as created, since bob is in the store
    // from the start.
    QCOMPARE(dir.users().contains(name) && name != QLatin1String("bob"), created);
    // The hand-back callback must run exactly once on success and never on a refusal.
    QCOMPARE(handedBack, created ? 1 : 0);
    if (created) {
        QVERIFY(dir.tableExists(name));
        QCOMPARE(dir.storedPassword(name), password);
        QVERIFY(w->isHidden());
        // QTRY_VERIFY keeps processing events until the pointer goes null, so a deferred deletion
        // still passes.
        QTRY_VERIFY(w.isNull());
    } else {
        // A refused attempt leaves the store's user list as it was, with bob alone.
        QCOMPARE(dir.users(), QStringList{QStringLiteral("bob")});
        QCOMPARE(w->focusWidget()->objectName(), focus);
        QVERIFY(w->isVisible());
        delete w;
    }
}

void TestUserWindows::namesThatCannotBeTables_data()
{
    // Every row must be refused with rule 3's message. The first four clash with an existing table
    // or row when letter case is ignored, and the rest fail signin::unusableNameText's checks.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QString taken = QStringLiteral("用户名重复，请重新输入");
    const QString notIdentifier = signin::unusableNameText(store::NameCheck::NotIdentifier);
    const QString reserved = signin::unusableNameText(store::NameCheck::Reserved);
    QTest::newRow("another user's table in other letter case") << "Bob" << taken;
    QTest::newRow("a user without a table, in other letter case") << "carl" << taken;
    QTest::newRow("the user directory") << "management" << taken;
    QTest::newRow("the user directory in capitals") << "MANAGEMENT" << taken;
    QTest::newRow("an SQL keyword") << "select" << reserved;
    QTest::newRow("a name the store reserves") << "sqlite_x" << reserved;
    QTest::newRow("starting with a digit") << "1abc" << notIdentifier;
    QTest::newRow("a pasted blank") << "a b" << notIdentifier;
    QTest::newRow("a quote") << "x'y" << notIdentifier;
    QTest::newRow("statement text") << "a;drop" << notIdentifier;
}

void TestUserWindows::namesThatCannotBeTables()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    ProgramDir dir;
    dir.addUser(QStringLiteral("bob"), QStringLiteral("pw"));
    dir.addEntry(QStringLiteral("bob"), QStringLiteral("mail"), QStringLiteral("m1"), QString());
    // An older program left "Carl" a row without a table; a table "carl" would become Carl's.
    QVERIFY(dir.exec(QStringLiteral("insert into management(username,password1,password2) values('Carl','c','c')")));
    MessageBoxes boxes;
    signin::NewUserWindow w(dir.path(), {});
    w.show();
    w.新建用户名_编辑框->setText(name);
    w.新建密码_编辑框->setText(QStringLiteral("p"));
    w.新建密码_编辑框1->setText(QStringLiteral("p"));
    w.新建_按钮->click();
    QCOMPARE(boxes.texts(), QStringList{message});
    // Rule 3's effects: the name box emptied and focused, the passwords kept, nothing stored.
    QCOMPARE(w.新建用户名_编辑框->text(), QString());
    QCOMPARE(w.focusWidget(), w.新建用户名_编辑框);
    QCOMPARE(w.新建密码_编辑框->text(), QStringLiteral("p"));
    QCOMPARE(w.新建密码_编辑框1->text(), QStringLiteral("p"));
    QCOMPARE(dir.users(), (QStringList{QStringLiteral("bob"), QStringLiteral("Carl")}));
    // Entries come back as their three fields joined by "|", so the empty note leaves a trailing
    // bar. Bob's single entry must still be there unchanged.
    QCOMPARE(dir.entries(QStringLiteral("bob")), QStringList{QStringLiteral("mail|m1|")});
}

void TestUserWindows::enterStartsOneCreationAttempt_data()
{
    QTest::addColumn<QString>("control");
    // One row per control that can hold focus, including the create button itself.
    for (const char* c : {"新建用户名_编辑框", "新建密码_编辑框", "新建密码_编辑框1", "新建_按钮"})
        QTest::newRow(c) << QString::fromUtf8(c);
}

void TestUserWindows::enterStartsOneCreationAttempt()
{
    QFETCH(QString, control);
    ProgramDir dir;
    MessageBoxes boxes;
    signin::NewUserWindow w(dir.path(), {});
    w.show();
    // Waits until the window is active so setFocus really moves keyboard focus to the target.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QWidget* target = w.findChild<QWidget*>(control);
    target->setFocus();
    // Return, then keypad Enter with Shift held: each key must start exactly one attempt. With all
    // boxes empty, each attempt shows "请输入用户名" once, so two keys give exactly two messages.
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier);
    QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("请输入用户名"), QStringLiteral("请输入用户名")}));
    QVERIFY(w.isVisible());
}

void TestUserWindows::refusedInsertIsNotASuccess()
{
    ProgramDir dir;
    // The trigger aborts every insert into management, so the window's write is refused by the
    // store itself rather than by any check in the window.
    QVERIFY(dir.exec(QStringLiteral(
        "CREATE TRIGGER no_more_users BEFORE INSERT ON management BEGIN SELECT RAISE(ABORT, 'full'); END")));
    MessageBoxes boxes;
    int handedBack = 0;
    signin::NewUserWindow w(dir.path(), [&] { ++handedBack; });
    w.show();
    w.新建用户名_编辑框->setText(QStringLiteral("carol"));
    w.新建密码_编辑框->setText(QStringLiteral("p"));
    w.新建密码_编辑框1->setText(QStringLiteral("p"));
    w.新建_按钮->click();
    // Exactly one message, and not the success text. The typed texts stay, the callback never
    // runs, and no table named carol is left behind.
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(boxes.texts().first() != QStringLiteral("成功创建用户"));
    QCOMPARE(w.新建用户名_编辑框->text(), QStringLiteral("carol"));
    QCOMPARE(w.新建密码_编辑框->text(), QStringLiteral("p"));
    QVERIFY(w.isVisible());
    QCOMPARE(handedBack, 0);
    QVERIFY(dir.users().isEmpty());
    QVERIFY(!dir.tableExists(QStringLiteral("carol")));
}

// The store cannot be read or is held by another program: the name is not taken for free, the
// user is told why, the texts stay, and nothing is written.
void TestUserWindows::creationOverAnUnreadableStore_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::newRow("damaged user directory") << "damaged";
    QTest::newRow("another program holds the store") << "busy";
}

void TestUserWindows::creationOverAnUnreadableStore()
{
    QFETCH(QString, trouble);
    ProgramDir dir;
    dir.addUser(QStringLiteral("alice"), QStringLiteral("a"));
    MessageBoxes boxes;
    int handedBack = 0;
    signin::NewUserWindow w(dir.path(), [&] { ++handedBack; });
    w.show();
    store::Connection other;
    troubleTheStore(dir, trouble, other);
    // troubleTheStore could only fail through its own QVERIFY, so the test stops here instead of
    // clicking over an untroubled store.
    if (QTest::currentTestFailed())
        return;
    // A byte snapshot of the store file; comparing it at the end shows the failed attempt wrote
    // nothing.
    const QByteArray before = dir.readFile(QStringLiteral("management.mdb"));
    w.新建用户名_编辑框->setText(QStringLiteral("carol"));
    w.新建密码_编辑框->setText(QStringLiteral("p"));
    w.新建密码_编辑框1->setText(QStringLiteral("p"));
    w.新建_按钮->click();
    // Releases the other connection's exclusive hold before the file is read back.
    other.rollback();
    const QString path = QString::fromStdString(dir.storePath());
    // The damaged text carries the store's path, while the busy text takes no argument.
    QCOMPARE(boxes.texts(), QStringList{trouble == QLatin1String("busy") ? shell::storeBusyText() : shell::storeDamagedText(path)});
    QCOMPARE(w.新建用户名_编辑框->text(), QStringLiteral("carol"));
    QCOMPARE(w.新建密码_编辑框->text(), QStringLiteral("p"));
    QCOMPARE(handedBack, 0);
    QCOMPARE(dir.readFile(QStringLiteral("management.mdb")), before);
}

void TestUserWindows::waysOutOfTheNewUserWindow_data()
{
    QTest::addColumn<QString>("way");
    // The first four rows leave without creating anyone; the last leaves by a successful creation.
    for (const char* way : {"退出 clicked", "Enter on 退出", "Esc", "close box", "user created"}) QTest::newRow(way) << way;
}

void TestUserWindows::waysOutOfTheNewUserWindow()
{
    QFETCH(QString, way);
    ProgramDir dir;
    dir.addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    MessageBoxes boxes;
    signin::LoginWindow login(dir.path());
    login.show();
    QTRY_VERIFY(login.登陆_外部数据库.isOpen());  // opened once the window has been painted
    // Counts how often the login window has opened its connection, so the difference afterwards
    // shows exactly one reopen.
    const int opensBefore = login.connectionOpens();
    bool loginDisabledInside = false;
    bool loginConnectionClosedInside = false;
    bool ownConnectionOpen = false;

    // Asserting inside the lambda would only return from the lambda, so it records flags that are
    // checked after the dialog's modal loop has ended.
    throughLogin<signin::NewUserWindow>(login, &signin::LoginWindow::openNewUserWindow, [&](signin::NewUserWindow* d) {
        loginDisabledInside = !login.isEnabled();
        loginConnectionClosedInside = !login.登陆_外部数据库.isOpen();
        ownConnectionOpen = d->新建_外部数据库.isOpen();
        if (way == QLatin1String("退出 clicked")) {
            d->新建退出_按钮->click();
        } else if (way == QLatin1String("Enter on 退出")) {
            d->新建退出_按钮->setFocus();
            QTest::keyClick(d->新建退出_按钮, Qt::Key_Return);
        } else if (way == QLatin1String("Esc")) {
            QTest::keyClick(d->新建密码_编辑框, Qt::Key_Escape);
        } else if (way == QLatin1String("close box")) {
            d->close();
        } else {
            d->新建用户名_编辑框->setText(QStringLiteral("carol"));
            d->新建密码_编辑框->setText(QStringLiteral("p"));
            d->新建密码_编辑框1->setText(QStringLiteral("p"));
            d->新建_按钮->click();
        }
    });

    QVERIFY(loginDisabledInside);
    QVERIFY(loginConnectionClosedInside);
    QVERIFY(ownConnectionOpen);
    // The login window reopens its own connection exactly once after the dialog, is enabled again
    // and leaves no visible NewUserWindow.
    QCOMPARE(login.connectionOpens() - opensBefore, 1);
    QVERIFY(login.isEnabled());
    QVERIFY(login.登陆_外部数据库.isOpen());
    QCOMPARE(shownDialog<signin::NewUserWindow>(), nullptr);
    // The login window works again: a sign-in reaches the store.
    boxes.clear();
    login.用户名_编辑框->setText(QStringLiteral("alice"));
    login.口令_编辑框->setText(QStringLiteral("wrong"));
    login.登陆_按钮->click();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("您输入的口令错误！")});
}

// ---- User-administration window -----------------------------------------------------------

void TestUserWindows::userListSortedFirstSelected()
{
    ProgramDir dir;
    // Added in an order unlike the expected one, so the list must be sorted by the window and not
    // kept in store order.
    for (const char* name : {"bob", "张三", "Alice", "carl"}) dir.addUser(QString::fromUtf8(name), QStringLiteral("p"));
    signin::AdminWindow w(dir.path(), {});
    QCOMPARE(w.size(), QSize(394, 207));
    // Blank but not empty: for an empty title Qt shows the program's name.
    QVERIFY(!w.windowTitle().isEmpty() && w.windowTitle().trimmed().isEmpty());
    QCOMPARE(listed(w.管理_超级列表框), (QStringList{"Alice", "bob", "carl", "张三"}));
    // The first row is selected when the window opens.
    QCOMPARE(w.firstSelectedRow(), 0);
    QCOMPARE(w.管理_超级列表框->columnWidth(0), 176);
    // Nine Han characters are typed into each box and eight are kept; the display shows eight
    // asterisks.
    for (QLineEdit* box : {w.管理_编辑框, w.管理_编辑框1, w.管理_编辑框2, w.管理_编辑框3}) {
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        testsupport::typeText(box, QStringLiteral("一二三四五六七八九"));
        QCOMPARE(box->text(), QStringLiteral("一二三四五六七八"));
        QCOMPARE(box->displayText(), QString(8, QLatin1Char('*')));
    }
    // With the header not clickable, the user cannot re-sort the list away from this order.
    QVERIFY(!w.管理_超级列表框->header()->sectionsClickable());
    QVERIFY(!w.inPanelState());
}

void TestUserWindows::namesInChineseOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    // In the last row all three names fold to "bob", so only the tie-break orders them.
    QTest::newRow("Han by pinyin") << QStringList{"张三", "李四", "阿明"} << QStringList{"阿明", "李四", "张三"};
    QTest::newRow("Latin whatever the case") << QStringList{"dave", "Carl", "bob", "Alice"}
                                             << QStringList{"Alice", "bob", "Carl", "dave"};
    QTest::newRow("Latin before Han") << QStringList{"张三", "zed", "阿明", "Amy"}
                                      << QStringList{"Amy", "zed", "阿明", "张三"};
    QTest::newRow("case alone decides nothing but a tie") << QStringList{"bob", "BOB", "Bob"}
                                                          << QStringList{"BOB", "Bob", "bob"};
}

void TestUserWindows::namesInChineseOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    // The environment's locale has no say.
    const QLocale before;
    for (const QLocale& environment : {QLocale::c(), QLocale(QLocale::Swedish), QLocale(QLocale::Chinese, QLocale::Taiwan)}) {
        QLocale::setDefault(environment);
        QStringList sorted = names;
        sortUserNames(sorted);
        QCOMPARE(sorted, expected);
    }
    QLocale::setDefault(before);
    // Without Chinese collation in Qt, code page 936 gives the same order.
    QStringList sorted = names;
    // Ties under the code page compare fall back to QString's operator<, which compares UTF-16
    // code units. For the tie row, "BOB" comes before "Bob" because 'O' (79) is below 'o' (111),
    // and "Bob" before "bob" because 'B' (66) is below 'b' (98).
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        const int c = compareByCodePage936(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    QCOMPARE(sorted, expected);
    // The window lists them so.
    ProgramDir dir;
    // The window built over these users must list them in the same expected order.
    for (const QString& name : names) dir.addUser(name, QStringLiteral("p"));
    signin::AdminWindow w(dir.path(), {});
    QCOMPARE(listed(w.管理_超级列表框), expected);
}

void TestUserWindows::noUserWithAnEmptyStore()
{
    ProgramDir dir;
    MessageBoxes boxes;
    signin::AdminWindow w(dir.path(), {});
    w.show();
    // With no users, no row is selected, shown as -1.
    QCOMPARE(w.firstSelectedRow(), -1);
    w.管理删除用户_按钮->click();
    w.管理口令更改_按钮->click();
    // Each button shows "没有用户" once and neither opens its panel, so the list stays enabled.
    QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("没有用户"), QStringLiteral("没有用户")}));
    QVERIFY(!w.inPanelState());
    QVERIFY(w.管理_超级列表框->isEnabled());
}

void TestUserWindows::deletion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("panelAfter");
    QTest::addColumn<bool>("deleted");
    const QStringList none;
    // The answer is what the queued message box returns to the confirmation question. Rows that
    // never reach that question queue 0, which goes unused. The panel stays open only after a
    // password error.
    QTest::newRow("empty password") << "" << 0 << QStringList{"请输入口令"} << true << false;
    QTest::newRow("wrong password") << "nope" << 0 << QStringList{"口令输入错误，请重新输入"} << true << false;
    QTest::newRow("right password, Cancel") << "b-pw" << int(shell::kAnswerCancel) << QStringList{"你确定删除？"} << false
                                            << false;
    QTest::newRow("right password, OK") << "b-pw" << int(shell::kAnswerOk) << QStringList{"你确定删除？"} << false << true;
}

void TestUserWindows::deletion()
{
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, panelAfter);
    QFETCH(bool, deleted);

    ProgramDir dir;
    for (const char* name : {"alice", "bob", "carol"}) {
        // Each password is the name's first letter plus "-pw", so bob's is "b-pw". Each user also
        // gets one entry whose value is the name, to show later which tables survive.
        dir.addUser(QString::fromUtf8(name), QString::fromUtf8(name).left(1) + QStringLiteral("-pw"));
        dir.addEntry(QString::fromUtf8(name), QStringLiteral("mail"), QString::fromUtf8(name), QStringLiteral("note"));
    }
    MessageBoxes boxes;
    // Queues the reply for the next question box, here the delete confirmation.
    boxes.queue(answer);
    signin::AdminWindow w(dir.path(), {});
    w.show();
    selectUser(w, QStringLiteral("bob"));  // not the first row
    w.管理删除用户_按钮->click();
    // Opening the delete panel disables the list, the delete button and the exit button, and puts
    // focus in the password box.
    QVERIFY(w.管理删除_图片框->isVisible());
    QVERIFY(!w.管理_超级列表框->isEnabled() && !w.管理删除用户_按钮->isEnabled() && !w.管理退出_按钮->isEnabled());
    QCOMPARE(w.focusWidget(), w.管理_编辑框);
    w.管理_编辑框->setText(typed);

    w.管理删除用户最终_按钮->click();

    QCOMPARE(boxes.texts(), messages);
    QCOMPARE(w.管理删除_图片框->isVisible(), panelAfter);
    QCOMPARE(w.管理_超级列表框->isEnabled(), !panelAfter);
    // The typed password is cleared on every outcome.
    QCOMPARE(w.管理_编辑框->text(), QString());
    if (panelAfter) QCOMPARE(w.focusWidget(), w.管理_编辑框);
    // The row in management and the user's own table go together, or neither goes.
    QCOMPARE(!dir.users().contains(QStringLiteral("bob")), deleted);
    QCOMPARE(!dir.tableExists(QStringLiteral("bob")), deleted);
    // Every other user's row and entries stay whole.
    QCOMPARE(dir.entries(QStringLiteral("alice")), QStringList{QStringLiteral("mail|alice|note")});
    QCOMPARE(dir.entries(QStringLiteral("carol")), QStringList{QStringLiteral("mail|carol|note")});
    const QStringList expectedList = deleted ? QStringList{"alice", "carol"} : QStringList{"alice", "bob", "carol"};
    QCOMPARE(listed(w.管理_超级列表框), expectedList);
    // After a deletion the selection moves to the first remaining row.
    if (deleted) QCOMPARE(w.firstSelectedRow(), 0);
    QVERIFY(w.管理_外部数据库.isOpen());
}

void TestUserWindows::deletedUserIsGoneForGood()
{
    ProgramDir dir;
    dir.addUser(QStringLiteral("bob"), QStringLiteral("pw"));
    dir.addEntry(QStringLiteral("bob"), QStringLiteral("bank"), QStringLiteral("1234"), QString());
    MessageBoxes boxes;
    {
        signin::AdminWindow w(dir.path(), {});
        // No selectUser here: bob is the only user, so the row selected when the window opens is
        // his.
        w.管理删除用户_按钮->click();
        w.管理_编辑框->setText(QStringLiteral("pw"));
        w.管理删除用户最终_按钮->click();
        QCOMPARE(listed(w.管理_超级列表框), QStringList());
    }
    boxes.clear();
    signin::LoginWindow login(dir.path());
    login.用户名_编辑框->setText(QStringLiteral("bob"));
    login.口令_编辑框->setText(QStringLiteral("pw"));
    login.登陆_按钮->click();
    // Signing in as the deleted user reports that no such user was created.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("此用户没有创建")});

    // A new user of the same name starts with an empty book.
    signin::NewUserWindow create(dir.path(), {});
    create.新建用户名_编辑框->setText(QStringLiteral("bob"));
    create.新建密码_编辑框->setText(QStringLiteral("new"));
    create.新建密码_编辑框1->setText(QStringLiteral("new"));
    create.新建_按钮->click();
    QCOMPARE(boxes.texts().last(), QStringLiteral("成功创建用户"));
    // The recreated bob has no entries, which shows the old table was dropped and not reused.
    QCOMPARE(dir.entries(QStringLiteral("bob")), QStringList());
}

void TestUserWindows::deletionWithoutAnEntryTable()
{
    // An older store: "Bob" has a row but no table, and "bob" owns the table SQL would also
    // find under the name Bob.
    ProgramDir dir;
    dir.addUser(QStringLiteral("bob"), QStringLiteral("pw"));
    dir.addEntry(QStringLiteral("bob"), QStringLiteral("bank"), QStringLiteral("1234"), QString());
    QVERIFY(dir.exec(QStringLiteral("insert into management(username,password1,password2) values('Bob','x','x')")));
    MessageBoxes boxes;
    signin::AdminWindow w(dir.path(), {});
    selectUser(w, QStringLiteral("Bob"));
    w.管理删除用户_按钮->click();
    w.管理_编辑框->setText(QStringLiteral("x"));
    w.管理删除用户最终_按钮->click();
    // Only the confirmation appears, with no failure message, even though "Bob" has no table.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("你确定删除？")});
    // Only Bob's row goes. The lowercase bob keeps both his row and his entry, so deleting Bob
    // must not drop the table that "bob" owns.
    QCOMPARE(dir.users(), QStringList{QStringLiteral("bob")});
    QCOMPARE(dir.entries(QStringLiteral("bob")), QStringList{QStringLiteral("bank|1234|")});
    QVERIFY(!w.inPanelState());
}

void TestUserWindows::deletionFailingPartWayChangesNothing()
{
    // The row goes, then the drop fails: "zed" is a view, which drop table refuses.
    ProgramDir dir;
    QVERIFY(dir.exec(QStringLiteral("insert into management(username,password1,password2) values('zed','pw','pw')")));
    QVERIFY(dir.exec(QStringLiteral("create view zed as select 1 as ID")));
    MessageBoxes boxes;
    signin::AdminWindow w(dir.path(), {});
    w.show();
    w.管理删除用户_按钮->click();
    w.管理_编辑框->setText(QStringLiteral("pw"));
    w.管理删除用户最终_按钮->click();
    // The confirmation, then a failure message containing "失败".
    QCOMPARE(boxes.texts().size(), 2);
    QCOMPARE(boxes.texts().first(), QStringLiteral("你确定删除？"));
    QVERIFY(boxes.texts().last().contains(QStringLiteral("失败")));
    // The zed row is still there although it was deleted before the drop failed, so the row's
    // removal was undone with the failed drop.
    QCOMPARE(dir.users(), QStringList{QStringLiteral("zed")});
    QVERIFY(w.管理删除_图片框->isVisible());
    QCOMPARE(listed(w.管理_超级列表框), QStringList{QStringLiteral("zed")});
}

void TestUserWindows::passwordChange_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("stored");
    const QString mismatch = QStringLiteral("您二次口令不一致，请重新输入");
    // Rows that reach the new-password panel queue 0 and expect that panel, so the test takes 0 as
    // the OK answer. "stored" is bob's password after the row has run.
    QTest::newRow("old password empty") << "" << 0 << "" << "" << QStringList{"请输入口令"} << "old";
    QTest::newRow("old password wrong") << "olx" << 0 << "" << "" << QStringList{"口令输入错误，请重新输入"} << "old";
    QTest::newRow("Cancel") << "old" << int(shell::kAnswerCancel) << "" << "" << QStringList{"你确定更改？"} << "old";
    QTest::newRow("new passwords differ") << "old" << 0 << "a" << "b" << QStringList{"你确定更改？", mismatch} << "old";
    // One empty new password counts as a mismatch, while both empty ask for a password instead.
    QTest::newRow("one new password empty") << "old" << 0 << "" << "b" << QStringList{"你确定更改？", mismatch} << "old";
    QTest::newRow("both new passwords empty") << "old" << 0 << "" << "" << QStringList{"你确定更改？", "请输入口令"}
                                              << "old";
    QTest::newRow("changed") << "old" << 0 << "新口令" << "新口令" << QStringList{"你确定更改？", "更改成功"} << "新口令";
    QTest::newRow("new password of 17 bytes") << "old" << 0 << "口令口令口令口令a" << "口令口令口令口令a"
                                              << QStringList{"你确定更改？", shell::passwordTooLongText()} << "old";
}

void TestUserWindows::passwordChange()
{
    QFETCH(QString, old);
    QFETCH(int, answer);
    QFETCH(QString, newPassword);
    QFETCH(QString, repeated);
    QFETCH(QStringList, messages);
    QFETCH(QString, stored);

    ProgramDir dir;
    dir.addUser(QStringLiteral("alice"), QStringLiteral("a"));
    dir.addUser(QStringLiteral("bob"), QStringLiteral("old"));
    MessageBoxes boxes;
    boxes.queue(answer);
    signin::AdminWindow w(dir.path(), {});
    w.show();
    selectUser(w, QStringLiteral("bob"));
    w.管理口令更改_按钮->click();
    QVERIFY(w.管理口令更改_图片框->isVisible());
    QCOMPARE(w.focusWidget(), w.管理_编辑框1);
    w.管理_编辑框1->setText(old);
    w.管理口令更改次终_按钮->click();

    // The new-password panel is reached only when the old password was right and the confirmation
    // was answered OK.
    const bool reachedNewPanel = messages.first() == QStringLiteral("你确定更改？") && answer == shell::kAnswerOk;
    // The old-password box is emptied whatever the outcome.
    QCOMPARE(w.管理_编辑框1->text(), QString());
    QCOMPARE(w.管理口令更改_图片框1->isVisible(), reachedNewPanel);
    if (reachedNewPanel) {
        QVERIFY(!w.管理口令更改_图片框->isVisible());
        QVERIFY(!w.管理_超级列表框->isEnabled());  // still in panel state
        QCOMPARE(w.focusWidget(), w.管理_编辑框2);
        w.管理_编辑框2->setText(newPassword);
        w.管理_编辑框3->setText(repeated);
        w.管理口令更改最终_按钮1->click();
        const bool changed = messages.last() == QStringLiteral("更改成功");
        // The window leaves panel state only on success; otherwise focus returns to the first
        // new-password box.
        QCOMPARE(w.inPanelState(), !changed);
        if (!changed) QCOMPARE(w.focusWidget(), w.管理_编辑框2);
        // A mismatch clears both new-password boxes, while other refusals leave them as typed.
        if (messages.last() == QStringLiteral("您二次口令不一致，请重新输入")) {
            QCOMPARE(w.管理_编辑框2->text(), QString());
            QCOMPARE(w.管理_编辑框3->text(), QString());
        }
    } else if (answer == shell::kAnswerCancel) {
        QVERIFY(!w.inPanelState());
    } else {
        QVERIFY(w.管理口令更改_图片框->isVisible());
        QCOMPARE(w.focusWidget(), w.管理_编辑框1);
    }
    QCOMPARE(boxes.texts(), messages);
    QCOMPARE(dir.storedPassword(QStringLiteral("bob")), stored);
    QCOMPARE(dir.storedPassword(QStringLiteral("alice")), QStringLiteral("a"));
    // The selection stays on bob through every path.
    QCOMPARE(w.selectedUser(), QStringLiteral("bob"));

    if (stored != QStringLiteral("old")) {
        // The new password signs in.
        boxes.clear();
        signin::LoginWindow login(dir.path());
        login.用户名_编辑框->setText(QStringLiteral("bob"));
        login.口令_编辑框->setText(stored);
        // Signing in with the stored password gives no message and hides the login window.
        login.登陆_按钮->click();
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(login.isHidden());
        // Any window of class book::MainWindow opened by the sign-in is deleted here, so it does
        // not outlive this row.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &login && top != &w && top->inherits("book::MainWindow")) delete top;
    }
}

// The store cannot be read or is held by another program while the administration window is up:
// the user is told why (never "wrong password"), waits at most once per action, and nothing changes.
void TestUserWindows::administrationOverAnUnreadableStore_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("trouble");
    // Each row troubles the store just before the final click of one step: the delete, the
    // old-password check or the new-password save.
    QTest::newRow("delete, damaged directory") << "delete" << "damaged";
    QTest::newRow("delete, store held") << "delete" << "busy";
    QTest::newRow("old password, damaged directory") << "old password" << "damaged";
    QTest::newRow("new password, store held") << "new password" << "busy";
}

void TestUserWindows::administrationOverAnUnreadableStore()
{
    QFETCH(QString, action);
    QFETCH(QString, trouble);
    ProgramDir dir;
    dir.addUser(QStringLiteral("bob"), QStringLiteral("old"));
    MessageBoxes boxes;
    signin::AdminWindow w(dir.path(), {});
    w.show();
    // The delete step is the default. The password steps pick their own box and button, and "new
    // password" first passes the old-password step and fills the repeat box so only the last click
    // remains.
    QLineEdit* typed = w.管理_编辑框;
    QPushButton* go = w.管理删除用户最终_按钮;
    if (action == QLatin1String("delete")) {
        w.管理删除用户_按钮->click();
    } else {
        w.管理口令更改_按钮->click();
        typed = w.管理_编辑框1;
        go = w.管理口令更改次终_按钮;
        if (action == QLatin1String("new password")) {
            w.管理_编辑框1->setText(QStringLiteral("old"));
            w.管理口令更改次终_按钮->click();
            w.管理_编辑框3->setText(QStringLiteral("new"));
            typed = w.管理_编辑框2;
            go = w.管理口令更改最终_按钮1;
        }
    }
    // The right password for the step is typed, so any refusal can only come from the store.
    typed->setText(action == QLatin1String("new password") ? QStringLiteral("new") : QStringLiteral("old"));
    // Messages from the earlier steps are dropped, so the checks see only what the troubled click
    // shows.
    boxes.clear();
    store::Connection other;
    troubleTheStore(dir, trouble, other);
    if (QTest::currentTestFailed())
        return;
    const QByteArray before = dir.readFile(QStringLiteral("management.mdb"));
    go->click();
    other.rollback();
    const QString path = QString::fromStdString(dir.storePath());
    const QString told = trouble == QLatin1String("busy") ? shell::storeBusyText() : shell::storeDamagedText(path);
    // The last message names the trouble, no message claims a wrong password, the typed text is
    // kept, and the store file is byte for byte unchanged.
    QCOMPARE(boxes.texts().last(), told);
    QVERIFY(!boxes.texts().contains(QStringLiteral("口令输入错误，请重新输入")));
    QVERIFY(!typed->text().isEmpty());
    QCOMPARE(dir.readFile(QStringLiteral("management.mdb")), before);
    // After the other connection has rolled back, the same click must not report a busy store
    // again.
    if (trouble == QLatin1String("busy")) {
        // Once the other program lets go, the same action goes through.
        boxes.clear();
        go->click();
        QVERIFY(!boxes.texts().contains(told));
    }
}

void TestUserWindows::userListThatCannotBeRead()
{
    ProgramDir dir;
    dir.addUser(QStringLiteral("bob"), QStringLiteral("old"));
    QVERIFY(dir.damageTable(QStringLiteral("management")));
    MessageBoxes boxes;
    signin::AdminWindow w(dir.path(), {});
    // Building the window over a damaged directory reports it exactly once while the list is read.
    QCOMPARE(boxes.texts(), QStringList{shell::storeDamagedText(QString::fromStdString(dir.storePath()))});
}

void TestUserWindows::passwordChangeTheStoreRefused()
{
    ProgramDir dir;
    dir.addUser(QStringLiteral("bob"), QStringLiteral("old"));
    MessageBoxes boxes;
    signin::AdminWindow w(dir.path(), {});
    w.show();
    w.管理口令更改_按钮->click();
    w.管理_编辑框1->setText(QStringLiteral("old"));
    w.管理口令更改次终_按钮->click();
    // Another copy of the program deletes bob meanwhile.
    QVERIFY(dir.exec(QStringLiteral("delete from management where username='bob'")));
    w.管理_编辑框2->setText(QStringLiteral("new"));
    w.管理_编辑框3->setText(QStringLiteral("new"));
    w.管理口令更改最终_按钮1->click();
    // The confirmation plus one message that is not success; the new passwords stay typed and the
    // new-password panel stays open.
    QCOMPARE(boxes.texts().size(), 2);
    QVERIFY(boxes.texts().last() != QStringLiteral("更改成功"));
    QCOMPARE(w.管理_编辑框2->text(), QStringLiteral("new"));
    QCOMPARE(w.管理_编辑框3->text(), QStringLiteral("new"));
    QVERIFY(w.管理口令更改_图片框1->isVisible());
}

void TestUserWindows::enterInAdministrationBoxesDoesNothing()
{
    ProgramDir dir;
    dir.addUser(QStringLiteral("bob"), QStringLiteral("pw"));
    MessageBoxes boxes;
    signin::AdminWindow w(dir.path(), {});
    w.show();
    // Waits for activation so the key clicks act as real keyboard input in a focused window.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.管理删除用户_按钮->click();
    QTest::keyClick(w.管理_编辑框, Qt::Key_P);
    // Neither Return nor keypad Enter in the delete panel's box does anything: no message, and the
    // panel stays.
    QTest::keyClick(w.管理_编辑框, Qt::Key_Return);
    QTest::keyClick(w.管理_编辑框, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(w.管理删除_图片框->isVisible());
    w.管理小退出_按钮->click();

    w.管理口令更改_按钮->click();
    w.管理_编辑框1->setText(QStringLiteral("pw"));
    // Return in the old-password box does not run the check, so the same panel stays open.
    QTest::keyClick(w.管理_编辑框1, Qt::Key_Return);
    QVERIFY(w.管理口令更改_图片框->isVisible());
    w.管理口令更改次终_按钮->click();  // "你确定更改？" answered OK
    // Return in either new-password box does not save.
    for (QLineEdit* box : {w.管理_编辑框2, w.管理_编辑框3}) {
        box->setText(QStringLiteral("n"));
        QTest::keyClick(box, Qt::Key_Return);
    }
    QVERIFY(w.管理口令更改_图片框1->isVisible());
    // The only message is the confirmation from the explicit click, and bob's stored password is
    // unchanged.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("你确定更改？")});
    QCOMPARE(dir.storedPassword(QStringLiteral("bob")), QStringLiteral("pw"));
}

void TestUserWindows::popUpMenuEntries()
{
    ProgramDir dir;
    dir.addUser(QStringLiteral("bob"), QStringLiteral("pw"));
    signin::AdminWindow w(dir.path(), {});
    w.show();
    QStringList captions;
    for (QAction* a : w.管理界面_右击->actions()) captions << a->text();
    // The entries' order matters: index 1 opens the password change below and index 2 is used to
    // leave the window.
    QCOMPARE(captions, (QStringList{"删除用户", "口令更改", "退出"}));
    // A mouse context-menu event at (10, 10) in the receiving widget, sent straight to the
    // viewports below.
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(10, 10), QCursor::pos());
    // Anywhere in the list: its column header too.
    QApplication::sendEvent(w.管理_超级列表框->header()->viewport(), &right);
    // QTRY_VERIFY gives the menu time to appear before it is checked.
    QTRY_VERIFY(w.管理界面_右击->isVisible());
    w.管理界面_右击->hide();
    QApplication::sendEvent(w.管理_超级列表框->viewport(), &right);
    QTRY_VERIFY(w.管理界面_右击->isVisible());
    // The second entry opens the old-password panel, just as the button does.
    w.管理界面_右击->actions().at(1)->trigger();
    w.管理界面_右击->hide();
    QVERIFY(w.管理口令更改_图片框->isVisible());
    // In panel state the list is disabled, so the menu cannot be reached.
    QApplication::sendEvent(w.管理_超级列表框->viewport(), &right);
    QApplication::sendEvent(w.管理_超级列表框->header()->viewport(), &right);
    QVERIFY(!w.管理界面_右击->isVisible());
}

void TestUserWindows::waysOutOfTheAdministrationWindow_data()
{
    QTest::addColumn<QString>("way");
    // Each way leaves the administration window from a different state, one of them from inside
    // the delete panel.
    for (const char* way : {"退出 button", "退出 menu entry", "Esc in a panel", "close box"}) QTest::newRow(way) << way;
}

void TestUserWindows::waysOutOfTheAdministrationWindow()
{
    QFETCH(QString, way);
    ProgramDir dir;
    dir.addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    MessageBoxes boxes;
    signin::LoginWindow login(dir.path());
    login.show();
    QTRY_VERIFY(login.登陆_外部数据库.isOpen());  // opened once the window has been painted
    const int opensBefore = login.connectionOpens();
    bool loginDisabledInside = false;
    bool shownInside = false;
    bool ownConnectionOpen = false;

    throughLogin<signin::AdminWindow>(login, &signin::LoginWindow::openAdministrationWindow, [&](signin::AdminWindow* d) {
        // Records in one flag both that the login window is disabled and that its connection is
        // closed while the dialog is up.
        loginDisabledInside = !login.isEnabled() && !login.登陆_外部数据库.isOpen();
        shownInside = d->isVisible();
        ownConnectionOpen = d->管理_外部数据库.isOpen();
        if (way == QLatin1String("退出 button")) {
            d->管理退出_按钮->click();
        } else if (way == QLatin1String("退出 menu entry")) {
            // The third menu entry is 退出, as popUpMenuEntries checks.
            d->管理界面_右击->actions().at(2)->trigger();
        } else if (way == QLatin1String("Esc in a panel")) {
            d->管理删除用户_按钮->click();
            QTest::keyClick(d->管理_编辑框, Qt::Key_Escape);
        } else {
            d->close();
        }
    });

    QVERIFY(loginDisabledInside);
    QVERIFY(shownInside);
    QVERIFY(ownConnectionOpen);
    // As with the new-user window, the login window reopens its connection exactly once and signs
    // in again afterwards.
    QCOMPARE(login.connectionOpens() - opensBefore, 1);
    QVERIFY(login.isEnabled());
    QVERIFY(login.登陆_外部数据库.isOpen());
    QCOMPARE(shownDialog<signin::AdminWindow>(), nullptr);
    boxes.clear();
    login.用户名_编辑框->setText(QStringLiteral("alice"));
    login.口令_编辑框->setText(QStringLiteral("wrong"));
    login.登陆_按钮->click();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("您输入的口令错误！")});
}

// QTEST_MAIN creates the QApplication and runs each private slot as a test. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestUserWindows)
#include "tst_user_windows.moc"
