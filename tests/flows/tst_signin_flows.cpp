// SPDX-License-Identifier: GPL-3.0-or-later
// Journeys through the login window, its dialogs and the account book.
#include "book/main_window.h"
#include "app/book_handover.h"
#include "app/startup.h"
#include "signin/admin_window.h"
#include "signin/login_window.h"
#include "signin/new_user_window.h"
#include "tests/support/message_boxes.h"
#include "tests/support/program_dir.h"
#include "tests/support/protection.h"
#include "tests/support/windows.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTest>
#include <QTimer>

using testsupport::MessageBoxes;
using testsupport::ProgramDir;

namespace {

using testsupport::signIn;
using testsupport::theBook;

// Reads column 1 of every row of 主界面_超级列表框 in row order, so a comparison checks both which
// accounts are listed and their order. A book with no rows gives an empty list.
QStringList listedAccounts(book::MainWindow* b)
{
    QStringList out;
    for (int row = 0; row < b->主界面_超级列表框->rowCount(); ++row) out << b->主界面_超级列表框->cellText(row, 1);
    return out;
}

}  // namespace

class TestSigninFlows : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test function. Both settings therefore hold for every row of
    // every data-driven test below, including the protected-book rows that sign in more than once.
    void initTestCase()
    {
        app::setupFonts();
        testsupport::lowerSealingCost();  // protected fixtures sign in many times
    }
    // Runs after each test function and after each data row. Every top-level book::MainWindow
    // still alive is deleted, so a book left open by one journey cannot be the window that
    // theBook() finds in the next one.
    void cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<book::MainWindow*>(w)) delete w;
    }

    void newUserSignsInAtOnceToAnEmptyBook();
    void returnThenAnotherUser();
    void ordinaryWordsAreNamesLikeAnyOther_data();
    void ordinaryWordsAreNamesLikeAnyOther();
    void administrationChangesThePassword_data();
    void administrationChangesThePassword();
    void changesFromAnotherComputerAreMergedAtSignIn();
    void aProtectedBookFromAnotherComputerIsMergedWithThePasswordTyped();
    void linkOpensTheAdministrationWindowVisible_data();
    void linkOpensTheAdministrationWindowVisible();
};

// One user is created through the new-user dialog and then signed in. The book opens empty and
// shows no message beyond the creation confirmation.
void TestSigninFlows::newUserSignsInAtOnceToAnEmptyBook()
{
    ProgramDir dir;
    MessageBoxes boxes;
    signin::LoginWindow login(dir.path());
    app::leadToTheBook(login);
    login.show();
    // Queued before the click so it fires from the event loop that runs while the dialog is up. It
    // looks among the top-level widgets for the visible NewUserWindow, fills it with matching
    // passwords and submits it. The check right after the click expects the dialog to be finished
    // by then.
    QTimer::singleShot(0, &login, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<signin::NewUserWindow*>(w); d && d->isVisible()) {
                testsupport::typeText(d->新建用户名_编辑框, QStringLiteral("王五"));
                d->新建密码_编辑框->setText(QStringLiteral("pw"));
                d->新建密码_编辑框1->setText(QStringLiteral("pw"));
                d->新建_按钮->click();
            }
        }
    });
    login.按钮1->click();
    // Exactly one message, the creation confirmation. The size check at the end then shows that
    // signing in added none.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("成功创建用户")});

    signIn(login, QStringLiteral("王五"), QStringLiteral("pw"));
    book::MainWindow* b = theBook();
    QVERIFY(b);
    // After a successful sign-in the login window is hidden and the book shows the new user's
    // name.
    QVERIFY(login.isHidden());
    QCOMPARE(b->signedInUser(), QStringLiteral("王五"));
    // A freshly created user's book starts with zero rows.
    QCOMPARE(b->主界面_超级列表框->rowCount(), 0);
    QCOMPARE(boxes.texts().size(), 1);
}

// Two users share one store. Signing in as the first, returning, and signing in as the second must
// show only that user's entries and reset the login form in between.
void TestSigninFlows::returnThenAnotherUser()
{
    ProgramDir dir;
    dir.addUser(QStringLiteral("alice"), QStringLiteral("a"));
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("mail"), QStringLiteral("m"), QString());
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("bank"), QStringLiteral("b"), QString());
    dir.addUser(QStringLiteral("bob"), QStringLiteral("b"));
    dir.addEntry(QStringLiteral("bob"), QStringLiteral("game"), QStringLiteral("g"), QString());
    MessageBoxes boxes;
    signin::LoginWindow login(dir.path());
    app::leadToTheBook(login);
    login.show();

    signIn(login, QStringLiteral("alice"), QStringLiteral("a"));
    QPointer<book::MainWindow> first = theBook();
    QVERIFY(first);
    // Rows follow the order in which the entries were added: mail before bank.
    QCOMPARE(listedAccounts(first), (QStringList{"mail", "bank"}));

    // Returning brings the login window back with both fields cleared and focus on the user-name
    // field. 登陆_外部数据库 stays open. The book itself goes away later, so the QPointer is polled with
    // QTRY_VERIFY until it turns null.
    first->主界面_返回按钮->click();
    QVERIFY(login.isVisible());
    QCOMPARE(login.用户名_编辑框->text(), QString());
    QCOMPARE(login.口令_编辑框->text(), QString());
    QCOMPARE(login.focusWidget(), login.用户名_编辑框);
    QVERIFY(login.登陆_外部数据库.isOpen());
    QTRY_VERIFY(first.isNull());
    // Coming back does not read the last-user file again.
    QCOMPARE(dir.readFile(QStringLiteral("skin.ini")), QByteArray("alice"));

    signIn(login, QStringLiteral("bob"), QStringLiteral("b"));
    book::MainWindow* second = theBook();
    QVERIFY(second);
    QCOMPARE(second->signedInUser(), QStringLiteral("bob"));
    QCOMPARE(listedAccounts(second), QStringList{QStringLiteral("game")});
    // Bob's sign-in rewrites skin.ini to "bob", so the file holds the user of the last successful
    // sign-in.
    QCOMPARE(dir.readFile(QStringLiteral("skin.ini")), QByteArray("bob"));
    // The whole journey, both sign-ins and the return, raises no message box.
    QCOMPARE(boxes.texts(), QStringList());
}

// Seven rows in total: six ordinary words with a plain book, and "Window" once more with a
// protected book.
void TestSigninFlows::ordinaryWordsAreNamesLikeAnyOther_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("protectedBook");
    // Each word serves as both the row tag and the user name.
    for (const char* word : {"Key", "Plan", "Window", "Action", "No", "Row"}) QTest::newRow(word) << word << false;
    // The same journey once more with a protected book: the same messages, the texts sealed.
    QTest::newRow("Window, protected book") << "Window" << true;
}

// Created, signed into, filled, changed, emptied and deleted like any name.
void TestSigninFlows::ordinaryWordsAreNamesLikeAnyOther()
{
    QFETCH(QString, name);
    QFETCH(bool, protectedBook);
    ProgramDir dir;
    MessageBoxes boxes;
    signin::LoginWindow login(dir.path());
    app::leadToTheBook(login);
    login.show();
    // Same deferred pattern as the first test, with the row's name typed into the new-user dialog;
    // name is captured by value into the lambda.
    QTimer::singleShot(0, &login, [name] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<signin::NewUserWindow*>(w); d && d->isVisible()) {
                testsupport::typeText(d->新建用户名_编辑框, name);
                d->新建密码_编辑框->setText(QStringLiteral("pw"));
                d->新建密码_编辑框1->setText(QStringLiteral("pw"));
                d->新建_按钮->click();
            }
        }
    });
    login.按钮1->click();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("成功创建用户")});
    // Creating the user also creates a table named after it; the deletion at the end must remove
    // it again.
    QVERIFY(dir.tableExists(name));
    // The protected row protects the book after the user exists and before its first sign-in,
    // using the password the user was created with.
    if (protectedBook) QVERIFY(testsupport::protectUser(dir, name, QStringLiteral("pw")));

    // Cleared so the later list of messages holds only what the book itself shows.
    boxes.clear();
    signIn(login, name, QStringLiteral("pw"));
    QPointer<book::MainWindow> b = theBook();
    QVERIFY(b);
    // Each pass opens the add form, enters an account with password "p" and confirms. Two passes
    // leave two rows.
    for (const QString& account : {QStringLiteral("mail"), QStringLiteral("bank")}) {
        b->主界面_添加按钮->click();
        b->主界面_添加用户编辑框->setText(account);
        b->主界面_添加口令编辑框->setText(QStringLiteral("p"));
        b->主界面_添加用户按钮->click();
    }
    QCOMPARE(listedAccounts(b), (QStringList{"mail", "bank"}));
    // Row 0 (mail) is selected before 更改内容, so the change renames that row, and the list then
    // reads post, bank.
    b->主界面_超级列表框->selectionModel()->select(b->主界面_超级列表框->model()->index(0, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    b->主界面_更改内容->click();
    b->主界面_更改用户编辑框1->setText(QStringLiteral("post"));
    b->主界面_更改用户按钮1->click();
    QCOMPARE(listedAccounts(b), (QStringList{"post", "bank"}));
    // In the protected row, every '|'-separated cell of every stored entry must start with
    // "vorbel-sealed:". No field of the changed entry may be stored unsealed.
    if (protectedBook) {
        for (const QString& row : dir.entries(name))
            for (const QString& cell : row.split(QLatin1Char('|'))) QVERIFY2(cell.startsWith("vorbel-sealed:"), qPrintable(cell));
    }
    // Row 1 now holds bank. Deleting it leaves only post, and deleting all then empties the list.
    b->主界面_超级列表框->selectionModel()->select(b->主界面_超级列表框->model()->index(1, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    b->主界面_删除按钮->click();
    QCOMPARE(listedAccounts(b), QStringList{"post"});
    b->主界面_全部删除按钮->click();
    QCOMPARE(listedAccounts(b), QStringList{});
    // The messages come in the order the steps ran. Changing shows a confirmation and a success.
    // Deleting one row shows only its confirmation. Deleting all shows a confirmation and a
    // success.
    QCOMPARE(boxes.texts(), (QStringList{"你确定更改？", "更改成功", "你确定删除？", "你确定全部删除？", "全部删除成功"}));
    b->主界面_返回按钮->click();
    // Waits until the book is really gone before administration starts on the same user.
    QTRY_VERIFY(b.isNull());

    boxes.clear();
    // The same deferred pattern, now for the AdminWindow. It starts the deletion, confirms with
    // the password "pw", finishes it, and leaves the window.
    QTimer::singleShot(0, &login, [name] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<signin::AdminWindow*>(w); d && d->isVisible()) {
                d->管理删除用户_按钮->click();
                d->管理_编辑框->setText(QStringLiteral("pw"));
                d->管理删除用户最终_按钮->click();
                d->管理退出_按钮->click();
            }
        }
    });
    // Opened by a direct call rather than through the link; the last test covers the link itself.
    login.openAdministrationWindow();
    // Only checks that some message appeared during deletion, not its text.
    QVERIFY(!boxes.texts().isEmpty());
    // After deletion no user is left, and the user's table is gone.
    QVERIFY(dir.users().isEmpty());
    QVERIFY(!dir.tableExists(name));
    QVERIFY(!dir.tableExists(QStringLiteral("management_keys")));  // the wrapped key went with the user
}

// The administration window changes a user's password; the new one signs in to the same book. A
// protected book's key is wrapped again: the dump holds neither password nor any entry text.
void TestSigninFlows::administrationChangesThePassword_data()
{
    // Both rows run the same journey; the protected row also inspects the stored texts.
    QTest::addColumn<bool>("protectedBook");
    QTest::newRow("plain book") << false;
    QTest::newRow("protected book") << true;
}

void TestSigninFlows::administrationChangesThePassword()
{
    QFETCH(bool, protectedBook);
    ProgramDir dir;
    dir.addUser(QStringLiteral("alice"), QStringLiteral("Old-Alice-Pw"));
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("alice-account"), QStringLiteral("Alice-Secret-3"),
                 QStringLiteral("alice-note"));
    if (protectedBook) QVERIFY(testsupport::protectUser(dir, QStringLiteral("alice"), QStringLiteral("Old-Alice-Pw")));
    MessageBoxes boxes;
    signin::LoginWindow login(dir.path());
    app::leadToTheBook(login);
    login.show();
    QTimer::singleShot(0, &login, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<signin::AdminWindow*>(w); d && d->isVisible()) {
                // Picks alice's row by an exact match. first() needs the fixture user to be
                // listed.
                d->管理_超级列表框->setCurrentItem(d->管理_超级列表框->findItems(QStringLiteral("alice"), Qt::MatchExactly).first());
                // The old password is entered and checked at the 次终 step. The new one is then
                // given twice and confirmed at the 最终 step.
                d->管理口令更改_按钮->click();
                d->管理_编辑框1->setText(QStringLiteral("Old-Alice-Pw"));
                d->管理口令更改次终_按钮->click();
                d->管理_编辑框2->setText(QStringLiteral("New-Alice-Pw"));
                d->管理_编辑框3->setText(QStringLiteral("New-Alice-Pw"));
                d->管理口令更改最终_按钮1->click();
                d->管理退出_按钮->click();
            }
        }
    });
    login.openAdministrationWindow();
    // Exactly two messages: the confirmation and the success.
    QCOMPARE(boxes.texts(), (QStringList{"你确定更改？", "更改成功"}));
    if (protectedBook) {
        // Nothing dumped from the program directory may contain either password or any of the
        // entry's three texts.
        const QString dump = testsupport::dump(dir);
        for (const char* text : {"Old-Alice-Pw", "New-Alice-Pw", "alice-account", "Alice-Secret-3", "alice-note"})
            QVERIFY2(!dump.contains(QLatin1String(text)), text);
    }
    boxes.clear();
    // The old password is refused with one message. Only the new password then opens alice's book
    // with its single entry.
    signIn(login, QStringLiteral("alice"), QStringLiteral("Old-Alice-Pw"));
    QCOMPARE(boxes.texts(), QStringList{"您输入的口令错误！"});
    signIn(login, QStringLiteral("alice"), QStringLiteral("New-Alice-Pw"));
    book::MainWindow* b = theBook();
    QVERIFY(b);
    QCOMPARE(listedAccounts(b), QStringList{"alice-account"});
    // Column 2 of the first row shows the password as entered, so the entry is readable under the
    // new password in both rows.
    QCOMPARE(b->主界面_超级列表框->cellText(0, 2), QStringLiteral("Alice-Secret-3"));
}

void TestSigninFlows::changesFromAnotherComputerAreMergedAtSignIn()
{
    ProgramDir dir;
    dir.addUser(QStringLiteral("alice"), QStringLiteral("a"));
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("mail"), QStringLiteral("m"), QString());
    // The other computer's version, left beside the store by the sync program.
    ProgramDir other(false);
    // The other copy starts from a byte copy of the current store and gains one entry, so it
    // differs from dir's store by exactly bank.
    other.writeFile(QStringLiteral("management.mdb"), dir.readFile(QStringLiteral("management.mdb")));
    other.addEntry(QStringLiteral("alice"), QStringLiteral("bank"), QStringLiteral("b"), QString());
    const QString conflict = QStringLiteral("management.sync-conflict-20261213-040000-ABCDEFG.mdb");
    // The copy is placed next to the store under a management.sync-conflict-*.mdb name; the
    // sign-in looks for files like this.
    dir.writeFile(conflict, other.readFile(QStringLiteral("management.mdb")));
    MessageBoxes boxes;
    signin::LoginWindow login(dir.path());
    app::leadToTheBook(login);
    login.show();

    signIn(login, QStringLiteral("alice"), QStringLiteral("a"));
    QPointer<book::MainWindow> book = theBook();
    QVERIFY(book);
    QCOMPARE(listedAccounts(book), (QStringList{"mail", "bank"}));
    // Polled, because the merge message may appear after the book window is already there.
    QTRY_COMPARE(boxes.texts(), QStringList{QStringLiteral("已合并另一台电脑上的更改。")});
    // The conflict file leaves the store's folder and is kept under backups/ with its name
    // unchanged.
    QVERIFY(!QFile::exists(dir.file(conflict)));
    QVERIFY(QFile::exists(dir.file(QStringLiteral("backups/") + conflict)));

    // Told once: the next sign-in finds nothing new.
    book->主界面_返回按钮->click();
    QTRY_VERIFY(book.isNull());
    boxes.clear();
    signIn(login, QStringLiteral("alice"), QStringLiteral("a"));
    QVERIFY(theBook());
    // Gives a late message 50 ms to appear before asserting that there is none.
    QTest::qWait(50);
    QCOMPARE(boxes.texts(), QStringList());
}

// The other computer changed a protected book sealed under the same key: the sign-in that opens
// the key merges it, and the store holds the other computer's entry sealed, never in plain text.
void TestSigninFlows::aProtectedBookFromAnotherComputerIsMergedWithThePasswordTyped()
{
    ProgramDir dir;
    dir.addUser(QStringLiteral("alice"), QStringLiteral("Alice-Pw-1"));
    dir.addEntry(QStringLiteral("alice"), QStringLiteral("mail"), QStringLiteral("m"), QString());
    QVERIFY(testsupport::protectUser(dir, QStringLiteral("alice"), QStringLiteral("Alice-Pw-1")));
    ProgramDir other(false);
    other.writeFile(QStringLiteral("management.mdb"), dir.readFile(QStringLiteral("management.mdb")));
    // The other copy gets an entry sealed under the same password, so only a sign-in that opens
    // the key can merge it.
    QVERIFY(testsupport::addProtectedEntry(other, QStringLiteral("alice"), QStringLiteral("Alice-Pw-1"),
                                           QStringLiteral("bank"), QStringLiteral("Bank-Secret-8")));
    const QString conflict = QStringLiteral("management.sync-conflict-20261213-050000-ABCDEFG.mdb");
    dir.writeFile(conflict, other.readFile(QStringLiteral("management.mdb")));
    MessageBoxes boxes;
    signin::LoginWindow login(dir.path());
    app::leadToTheBook(login);
    login.show();

    signIn(login, QStringLiteral("alice"), QStringLiteral("Alice-Pw-1"));
    QPointer<book::MainWindow> book = theBook();
    QVERIFY(book);
    QCOMPARE(listedAccounts(book), (QStringList{"mail", "bank"}));
    QTRY_COMPARE(boxes.texts(), QStringList{QStringLiteral("已合并另一台电脑上的更改。")});
    // After the merge, the other computer's password text appears nowhere in the dump.
    QVERIFY(!testsupport::dump(dir).contains(QStringLiteral("Bank-Secret-8")));
}

// Three ways to press the administration link: mouse, keyboard and an accessibility action.
void TestSigninFlows::linkOpensTheAdministrationWindowVisible_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("left button") << "mouse";
    QTest::newRow("Tab to the link, Space") << "keyboard";
    QTest::newRow("a screen reader's press action") << "screen reader";
}

void TestSigninFlows::linkOpensTheAdministrationWindowVisible()
{
    QFETCH(QString, how);
    ProgramDir dir;
    dir.addUser(QStringLiteral("alice"), QStringLiteral("a"));
    signin::LoginWindow login(dir.path());
    app::leadToTheBook(login);
    login.show();
    // Waits until the login window is exposed, so key and mouse events reach a window that is
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    QStringList seen;
    // Looks for the window until it is up: a screen reader's press opens it a moment later.
    QTimer closer;
    // Polls every 5 ms until it finds the visible AdminWindow. It stops itself before reading, so
    // the user list is collected once.
    closer.setInterval(5);
    // Captures seen and closer by reference. The test stays in QTRY_COMPARE until the list
    // arrives, so both outlive every call.
    connect(&closer, &QTimer::timeout, &login, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<signin::AdminWindow*>(w); d && d->isVisible()) {
                closer.stop();
                for (int i = 0; i < d->管理_超级列表框->topLevelItemCount(); ++i)
                    seen << d->管理_超级列表框->topLevelItem(i)->text(0);
                d->管理退出_按钮->click();
            }
        }
    });
    closer.start();
    if (how == QLatin1String("keyboard")) {
        // Focus starts on 按钮1. One Tab must land on 删除用户_超级链接框1, so the link comes next in tab
        // order. Space then activates it.
        login.按钮1->setFocus();
        QTest::keyClick(login.按钮1, Qt::Key_Tab);
        QCOMPARE(login.focusWidget(), login.删除用户_超级链接框1);
        QTest::keyClick(login.删除用户_超级链接框1, Qt::Key_Space);
    } else if (how == QLatin1String("screen reader")) {
        // The link must expose itself as a Link named "管理用户" with an action interface. Its press
        // action opens the window.
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(login.删除用户_超级链接框1);
        QVERIFY(link && link->actionInterface());
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), QStringLiteral("管理用户"));
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        // Only a press is sent, with no release; the test expects the link to act on the press.
        QTest::mousePress(login.删除用户_超级链接框1, Qt::LeftButton, Qt::NoModifier, QPoint(20, 12));
    }
    // The administration window listed exactly the one fixture user.
    QTRY_COMPARE(seen, QStringList{QStringLiteral("alice")});
    // Once the window is closed, the login window is enabled again and the link is marked visited.
    QVERIFY(login.isEnabled());
    QVERIFY(login.删除用户_超级链接框1->visited());
}

// QTEST_MAIN builds a full application object, which these widget tests need.
QTEST_MAIN(TestSigninFlows)
#include "tst_signin_flows.moc"
