// SPDX-License-Identifier: GPL-3.0-or-later
// Journeys through the account book that start and end at the login window.
#include "accounts/accounts.h"
#include "book/main_window.h"
#include "app/book_handover.h"
#include "app/startup.h"
#include "shell/store_problem.h"
#include "shell/window_layer.h"
#include "signin/admin_window.h"
#include "signin/login_window.h"
#include "signin/new_user_window.h"
#include "tests/support/message_boxes.h"
#include "tests/support/program_dir.h"
#include "tests/support/protection.h"
#include "tests/support/windows.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include <memory>

using testsupport::MessageBoxes;
using testsupport::ProgramDir;

namespace {

using testsupport::signIn;
using testsupport::theBook;

// Runs sign-in, book and login round trips in a single process, driving the real windows through
// their widgets. initTestCase replaces the program's exit with a handler that records exit codes
// in exits(); cleanup clears those codes and deletes any book window left open. Each test builds a
// ProgramDir store, answers and records message boxes through MessageBoxes, and uses signIn and
// theBook to pass from the login window to the book window set up by leadToTheBook.
QList<int>& exits()
{
    // A function-local static, shared by every test for the whole process; only cleanup empties
    // it.
    static QList<int> codes;
    return codes;
}

}  // namespace

class TestBookFlows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        app::setupFonts();
        // Records codes instead of ending the process, so escapeEndsTheProgram can read them
        // afterwards.
        shell::setExitHandler([](int code) { exits().append(code); });
        testsupport::lowerSealingCost();  // protected fixtures sign in many times
    }
    void cleanup()
    {
        exits().clear();
        // Deletes book windows that are still open so none stays among the top-level widgets for
        // the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<book::MainWindow*>(w))
                delete w;
    }

    // The new password is the one the next sign-in takes; the old one is refused. A protected
    // book's key is wrapped again: the dump holds neither password nor any entry text.
    void passwordChangeThenSignInAgain_data()
    {
        QTest::addColumn<bool>("protectedBook");
        QTest::newRow("plain book") << false;
        QTest::newRow("protected book") << true;
    }

    void passwordChangeThenSignInAgain()
    {
        QFETCH(bool, protectedBook);
        ProgramDir dir;
        dir.addUser(QStringLiteral("张三"), QStringLiteral("old"));
        dir.addEntry(QStringLiteral("张三"), QStringLiteral("mail"), QStringLiteral("m"), QString());
        // Protects the book with the current password before signing in, so the change below must
        // wrap the book's key again.
        if (protectedBook) QVERIFY(testsupport::protectUser(dir, QStringLiteral("张三"), QStringLiteral("old")));
        MessageBoxes boxes;
        signin::LoginWindow login(dir.path());
        app::leadToTheBook(login);
        login.show();
        signIn(login, QStringLiteral("张三"), QStringLiteral("old"));
        QPointer<book::MainWindow> b = theBook();
        QVERIFY(b);

        b->主界面_更改口令->click();
        b->主界面_更改口令密码编辑框1->setText(QStringLiteral("新的"));
        b->主界面_更改口令密码编辑框2->setText(QStringLiteral("新的"));
        b->主界面_更改口令密码按钮2->click();
        // The confirmation box is answered by MessageBoxes; the second text confirms that the
        // change was stored.
        QCOMPARE(boxes.texts(), (QStringList{"你确定更改？", "密码更改成功"}));
        QCOMPARE(b->signedInUser(), QStringLiteral("张三"));
        QCOMPARE(b->主界面_超级列表框->rowCount(), 1);
        if (protectedBook) {
            const QString dump = testsupport::dump(dir);
            QVERIFY(!dump.contains(QStringLiteral("新的")));
            // The entry's account text must not appear as a quoted SQL literal in the dump.
            QVERIFY(!dump.contains(QStringLiteral("'mail'")));
            // The book's mark, made anew with the new key, stands where the password would.
            QVERIFY(dir.storedPassword(QStringLiteral("张三")).startsWith(QStringLiteral("$vorbel-book$")));
        }

        b->主界面_返回按钮->click();
        // QTRY because the window may be destroyed on a later pass of the event loop rather than
        // during click().
        QTRY_VERIFY(b.isNull());
        if (protectedBook) {
            // Leaving the book wiped its key: nothing in the process opens it now.
            store::Connection c;
            QVERIFY(c.open(dir.storePath(), store::kDatabasePassword));
            // Opens the store with a fresh connection and expects the entries to be unreadable
            // without a key.
            QCOMPARE(accounts::listEntries(c, "张三").outcome, accounts::Outcome::Unreadable);
        }
        boxes.clear();
        signIn(login, QStringLiteral("张三"), QStringLiteral("old"));
        QCOMPARE(boxes.texts(), QStringList{"您输入的口令错误！"});
        QVERIFY(!theBook());
        signIn(login, QStringLiteral("张三"), QStringLiteral("新的"));
        QVERIFY(theBook());
        // Signing in with the new password hides the login window again.
        QVERIFY(login.isHidden());
        QCOMPARE(theBook()->主界面_超级列表框->cellText(0, 1), QStringLiteral("mail"));
    }

    // Another program protects the signed-in user's book: the window's next change cannot open it,
    // and says why and what to do instead of "cannot read the store".
    void protectedMeanwhileSaysSignInAgain()
    {
        ProgramDir dir;
        dir.addUser(QStringLiteral("张三"), QStringLiteral("pw"));
        dir.addEntry(QStringLiteral("张三"), QStringLiteral("mail"), QStringLiteral("m"), QString());
        MessageBoxes boxes;
        signin::LoginWindow login(dir.path());
        app::leadToTheBook(login);
        login.show();
        signIn(login, QStringLiteral("张三"), QStringLiteral("pw"));
        QPointer<book::MainWindow> b = theBook();
        QVERIFY(b);

        QProcess cli;
        cli.start(qEnvironmentVariable("VORBEL_BUILD_DIR") + QStringLiteral("/vorbel-cli"),
                  {QStringLiteral("--store"), QString::fromStdString(dir.storePath()), QStringLiteral("protect"),
                   QStringLiteral("张三")});
        QVERIFY(cli.waitForStarted());
        // vorbel-cli reads these lines from standard input; closing the write channel ends its
        // input.
        cli.write("pw\nnew\nnew\n");  // the current password, then the new one twice
        cli.closeWriteChannel();
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);

        b->主界面_添加按钮->click();
        b->主界面_添加用户编辑框->setText(QStringLiteral("web"));
        b->主界面_添加口令编辑框->setText(QStringLiteral("w"));
        b->主界面_添加用户按钮->click();
        // The add is refused, and the only box explains that the book was protected in the
        // meantime.
        QCOMPARE(boxes.texts(), QStringList{book::bookProtectedMeanwhileText()});
    }

    // Entries of a protected book changed behind the program's back: the others are listed, and
    // the user is told once, naming them, however often the list is loaded again.
    void changedOutsideToldOnce()
    {
        ProgramDir dir;
        dir.addUser(QStringLiteral("张三"), QStringLiteral("pw"));
        dir.addEntry(QStringLiteral("张三"), QStringLiteral("mail"), QStringLiteral("m"), QString());
        dir.addEntry(QStringLiteral("张三"), QStringLiteral("bank"), QStringLiteral("b"), QString());
        dir.addEntry(QStringLiteral("张三"), QStringLiteral("shop"), QStringLiteral("s"), QString());
        QVERIFY(testsupport::protectUser(dir, QStringLiteral("张三"), QStringLiteral("pw")));
        // Entry 2 is deleted and entry 3 duplicated outside the program. After sign-in, two rows
        // are listed and the box names IDs 3 and 2.
        QVERIFY(dir.exec(QStringLiteral("delete from 张三 where ID=2")));
        QVERIFY(dir.exec(QStringLiteral("insert into 张三 select * from 张三 where ID=3")));
        MessageBoxes boxes;
        signin::LoginWindow login(dir.path());
        app::leadToTheBook(login);
        login.show();
        signIn(login, QStringLiteral("张三"), QStringLiteral("pw"));
        QPointer<book::MainWindow> b = theBook();
        QVERIFY(b);
        // QTRY because the box may come after sign-in returns.
        QTRY_COMPARE(boxes.texts().size(), 1);
        QCOMPARE(b->主界面_超级列表框->rowCount(), 2);
        const QString told = boxes.texts().constFirst();
        QVERIFY2(told.contains(QStringLiteral("编号为 3、2 的条目曾在本程序之外被改动")), qPrintable(told));

        b->主界面_添加按钮->click();
        b->主界面_添加用户编辑框->setText(QStringLiteral("web"));
        b->主界面_添加口令编辑框->setText(QStringLiteral("w"));
        b->主界面_添加用户按钮->click();
        // Adding an entry loads the list again, yet the box count stays at one.
        QCOMPARE(b->主界面_超级列表框->rowCount(), 3);
        QCOMPARE(boxes.texts().size(), 1);
    }

    // A password typed or pasted past 16 bytes is cut as the login window cuts it, so the
    // user who types the same keys there signs in again.
    void longNewPasswordStillSignsIn_data()
    {
        QTest::addColumn<bool>("pasted");
        QTest::newRow("typed") << false;
        QTest::newRow("pasted") << true;
    }

    void longNewPasswordStillSignsIn()
    {
        QFETCH(bool, pasted);
        // Seventeen ASCII characters, one past the 16-byte limit.
        const QString longPassword = QStringLiteral("abcdefghijklmnopq");
        ProgramDir dir;
        dir.addUser(QStringLiteral("alice"), QStringLiteral("old"));
        MessageBoxes boxes;
        signin::LoginWindow login(dir.path());
        app::leadToTheBook(login);
        login.show();
        signIn(login, QStringLiteral("alice"), QStringLiteral("old"));
        QPointer<book::MainWindow> b = theBook();
        QVERIFY(b);
        b->主界面_更改口令->click();
        for (QLineEdit* box : {b->主界面_更改口令密码编辑框1, b->主界面_更改口令密码编辑框2}) {
            if (pasted) {
                QApplication::clipboard()->setText(longPassword);
                // Ctrl+V pastes from the clipboard through the same typing limit as typed keys.
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            } else {
                testsupport::typeText(box, longPassword);
            }
        }
        b->主界面_更改口令密码按钮2->click();
        QCOMPARE(boxes.texts(), (QStringList{"你确定更改？", "密码更改成功"}));
        b->主界面_返回按钮->click();
        QTRY_VERIFY(b.isNull());

        boxes.clear();
        testsupport::typeText(login.用户名_编辑框, QStringLiteral("alice"));
        testsupport::typeText(login.口令_编辑框, longPassword);
        login.登陆_按钮->click();
        // No box means sign-in succeeded with all 17 keys typed, because the login window cuts
        // them in the same way.
        QCOMPARE(boxes.texts(), QStringList{});
        QVERIFY(theBook());
    }

    void escapeEndsTheProgram_data()
    {
        QTest::addColumn<bool>("inPanel");
        QTest::newRow("list state") << false;
        QTest::newRow("in the add panel's box") << true;
    }

    void escapeEndsTheProgram()
    {
        QFETCH(bool, inPanel);
        ProgramDir dir;
        dir.addUser(QStringLiteral("alice"), QStringLiteral("a"));
        MessageBoxes boxes;
        signin::LoginWindow login(dir.path());
        app::leadToTheBook(login);
        login.show();
        signIn(login, QStringLiteral("alice"), QStringLiteral("a"));
        book::MainWindow* b = theBook();
        QVERIFY(b);
        QWidget* target = b->主界面_超级列表框;
        if (inPanel) {
            b->主界面_添加按钮->click();
            target = b->主界面_添加备注编辑框;
        }
        QTest::keyClick(target, Qt::Key_Escape);
        // Esc from either place asks to exit with code 0, which the recording handler keeps.
        QCOMPARE(exits(), QList<int>{0});
        QVERIFY(login.isHidden());
        // The store stays open because the recording handler does not actually end the process.
        QVERIFY(b->主界面_外部数据库.isOpen());
    }

    // Alice's table goes bad. Once the run has seen it, nothing more is written to the file,
    // whoever signs in: each change is refused with the damaged-store message.
    void aDamagedStoreTakesNoChangeFromAnyUser()
    {
        ProgramDir dir;
        dir.addUser(QStringLiteral("alice"), QStringLiteral("a"));
        dir.addUser(QStringLiteral("bob"), QStringLiteral("b"));
        dir.addEntry(QStringLiteral("alice"), QStringLiteral("mail"), QStringLiteral("m"), QString());
        dir.addEntry(QStringLiteral("bob"), QStringLiteral("bank"), QStringLiteral("k"), QString());
        QVERIFY(dir.damageTable(QStringLiteral("alice")));
        // A snapshot of the store file, compared byte for byte at the end to show that nothing was
        // written.
        const QByteArray before = dir.readFile(QStringLiteral("management.mdb"));
        const QString damaged = shell::storeDamagedText(QString::fromStdString(dir.storePath()));
        MessageBoxes boxes;
        signin::LoginWindow login(dir.path());
        app::leadToTheBook(login);
        login.show();
        signIn(login, QStringLiteral("alice"), QStringLiteral("a"));
        // Alice's damaged table stops her sign-in with the damaged-store box and no book window.
        QCOMPARE(boxes.texts(), QStringList{damaged});
        QVERIFY(!theBook());

        boxes.clear();
        signIn(login, QStringLiteral("bob"), QStringLiteral("b"));
        QPointer<book::MainWindow> b = theBook();
        QVERIFY(b);
        QCOMPARE(b->主界面_超级列表框->rowCount(), 1);  // reading goes on
        b->主界面_添加按钮->click();
        b->主界面_添加用户编辑框->setText(QStringLiteral("shop"));
        b->主界面_添加口令编辑框->setText(QStringLiteral("s"));
        b->主界面_添加用户按钮->click();
        QCOMPARE(boxes.texts(), QStringList{damaged});
        b->主界面_添加用户退出->click();
        boxes.clear();
        b->主界面_更改口令->click();
        b->主界面_更改口令密码编辑框1->setText(QStringLiteral("new"));
        b->主界面_更改口令密码编辑框2->setText(QStringLiteral("new"));
        b->主界面_更改口令密码按钮2->click();
        // The password change is confirmed first and only then refused with the damaged-store box.
        QCOMPARE(boxes.texts(), (QStringList{"你确定更改？", damaged}));
        QCOMPARE(dir.readFile(QStringLiteral("management.mdb")), before);
        // Bob's stored password is still the original "b".
        QCOMPARE(dir.storedPassword(QStringLiteral("bob")), QStringLiteral("b"));
    }

    // Every box with the typing limit holds it against a screen reader's insert, in every window.
    void everyLimitedBoxHoldsItsLimitForAScreenReader_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("login") << "login" << QStringList{"用户名_编辑框", "口令_编辑框"};
        QTest::newRow("new user") << "new user" << QStringList{"新建用户名_编辑框", "新建密码_编辑框", "新建密码_编辑框1"};
        QTest::newRow("administration") << "administration"
                                        << QStringList{"管理_编辑框", "管理_编辑框1", "管理_编辑框2", "管理_编辑框3"};
        QTest::newRow("book") << "book" << QStringList{"主界面_更改口令密码编辑框1", "主界面_更改口令密码编辑框2"};
    }
    void everyLimitedBoxHoldsItsLimitForAScreenReader()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, boxes);
        ProgramDir dir;
        dir.addUser(QStringLiteral("alice"), QStringLiteral("a"));
        std::unique_ptr<QWidget> w;
        if (window == QLatin1String("login")) {
            w = std::make_unique<signin::LoginWindow>(dir.path());
        } else if (window == QLatin1String("new user")) {
            // An empty std::function is passed where the desktop test passes a no-op lambda.
            w = std::make_unique<signin::NewUserWindow>(dir.path(), std::function<void()>());
        } else if (window == QLatin1String("administration")) {
            w = std::make_unique<signin::AdminWindow>(dir.path(), std::function<void()>());
        } else {
            // Only userName is set; the rest of the link keeps its defaults.
            book::LoginLink link;
            link.userName = QStringLiteral("alice");
            w = std::make_unique<book::MainWindow>(dir.path(), std::move(link));
        }
        for (const QString& name : boxes) {
            auto* box = w->findChild<QLineEdit*>(name);
            QVERIFY2(box, qPrintable(name));
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
            QVERIFY(a && a->editableTextInterface());
            // An insert far over the limit is dropped whole rather than cut, leaving the box
            // empty.
            a->editableTextInterface()->insertText(0, QString(60007, QChar(u'密')));
            QCOMPARE(box->text(), QString());
            // Eight CJK characters plus "a" are one character over the limit and are refused
            // entirely; the eight CJK characters alone fit exactly and are taken.
            a->editableTextInterface()->insertText(0, QStringLiteral("口令口令口令口令a"));
            QCOMPARE(box->text(), QString());
            a->editableTextInterface()->insertText(0, QStringLiteral("口令口令口令口令"));
            QCOMPARE(box->text(), QStringLiteral("口令口令口令口令"));
        }
    }
};

// QTEST_MAIN builds the QApplication, so the fonts and exit handler set in initTestCase apply
// inside it.
QTEST_MAIN(TestBookFlows)
#include "tst_book_flows.moc"
