// SPDX-License-Identifier: GPL-3.0-or-later
// Adding, changing, deleting entries and changing the signed-in user's password.
#include "book_fixture.h"
#include "tests/support/message_boxes.h"
#include "tests/support/small_disk.h"

#include "app/startup.h"
#include "shell/store_problem.h"

#include <QElapsedTimer>
#include <QAccessible>
#include <QGuiApplication>
#include <QLineEdit>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <thread>

using namespace booktest;
using testsupport::MessageBoxes;

namespace {
// Indices handed to MessageBoxes::queue as the answer to the next box. CANCEL declines a
// confirmation question, as cancelChangesNothing shows.
constexpr int OK = 0;
constexpr int CANCEL = 1;
}  // namespace

// init() gives each test its own ProgramDir holding user alice, whose two passwords are both
// "old". Windows are opened on that directory. The dir_ helpers then read and write the store on
// their own connections, the way another copy of the program would.
class TestEntryActions : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDir> dir_;
    FakeLogin login_;

    // userName is set before link() is taken, so the window is built for that user. processEvents
    // lets show and activation settle before the test starts clicking.
    std::unique_ptr<book::MainWindow> open(const QString& user = QStringLiteral("alice"))
    {
        login_.userName = user;
        auto w = std::make_unique<book::MainWindow>(dir_->path(), login_.link());
        w->show();
        w->activateWindow();
        QCoreApplication::processEvents();
        return w;
    }
    // A failing QVERIFY here returns only from addRows, but QTest still records the test as
    // failed.
    void addRows(std::initializer_list<Entry> entries)
    {
        for (const Entry& e : entries)
            QVERIFY(dir_->addEntry("alice", e));
    }
    // Opens the add panel, fills its three boxes and presses the panel's save button. No answer is
    // queued, which matches add showing no confirmation question in these tests.
    static void add(book::MainWindow* w, const QString& user, const QString& password, const QString& note)
    {
        QTest::mouseClick(w->主界面_添加按钮, Qt::LeftButton);
        w->主界面_添加用户编辑框->setText(user);
        w->主界面_添加口令编辑框->setText(password);
        w->主界面_添加备注编辑框->setText(note);
        QTest::mouseClick(w->主界面_添加用户按钮, Qt::LeftButton);
    }
    static QStringList texts(const QList<QLineEdit*>& boxes)
    {
        QStringList out;
        for (QLineEdit* b : boxes)
            out << b->text();
        return out;
    }
    static QList<QLineEdit*> addBoxes(book::MainWindow* w)
    {
        return {w->主界面_添加用户编辑框, w->主界面_添加口令编辑框, w->主界面_添加备注编辑框};
    }
    static QList<QLineEdit*> changeBoxes(book::MainWindow* w)
    {
        return {w->主界面_更改用户编辑框1, w->主界面_更改口令编辑框1, w->主界面_更改备注编辑框1};
    }
    static QList<QLineEdit*> passwordBoxes(book::MainWindow* w)
    {
        return {w->主界面_更改口令密码编辑框1, w->主界面_更改口令密码编辑框2};
    }
    // Reads all four cells of every listed row in the same shape as storedRows, so the list and
    // the store can be compared with one QCOMPARE.
    static QList<QStringList> listedRows(book::MainWindow* w)
    {
        QList<QStringList> out;
        for (int row = 0; row < w->主界面_超级列表框->rowCount(); ++row)
            out << rowTexts(w->主界面_超级列表框, row);
        return out;
    }
    // Opens the action's panel, if it has one, and answers the button that carries it out.
    static QPushButton* startAction(book::MainWindow* w, const QString& action, QList<QLineEdit*>* panelBoxes)
    {
        // Only add, change and password open a panel and fill panelBoxes. For any other action the
        // callers' empty list stays empty, so loops over it do nothing.
        if (action == "add") {
            QTest::mouseClick(w->主界面_添加按钮, Qt::LeftButton);
            *panelBoxes = addBoxes(w);
            return w->主界面_添加用户按钮;
        }
        if (action == "change") {
            QTest::mouseClick(w->主界面_更改内容, Qt::LeftButton);
            *panelBoxes = changeBoxes(w);
            return w->主界面_更改用户按钮1;
        }
        if (action == "password") {
            QTest::mouseClick(w->主界面_更改口令, Qt::LeftButton);
            *panelBoxes = passwordBoxes(w);
            return w->主界面_更改口令密码按钮2;
        }
        // Every action other than "delete" falls to 主界面_全部删除按钮, which is how "delete all" is
        // reached.
        return action == "delete" ? w->主界面_删除按钮 : w->主界面_全部删除按钮;
    }
    // The same, with "typed" in every box the panel opened.
    static QPushButton* startTypedAction(book::MainWindow* w, const QString& action, QList<QLineEdit*>* panelBoxes)
    {
        QPushButton* go = startAction(w, action, panelBoxes);
        for (QLineEdit* b : *panelBoxes)
            b->setText("typed");
        return go;
    }
    // Numbers are turned into strings so the rows compare equal to listedRows output.
    QList<QStringList> storedRows(const std::string& table)
    {
        QList<QStringList> out;
        for (const Entry& e : dir_->entries(table))
            out << QStringList{QString::number(e.number), QString::fromStdString(e.user),
                               QString::fromStdString(e.password), QString::fromStdString(e.note)};
        return out;
    }

private slots:
    // Both handlers are installed once for the whole run. Exits go into exits() rather than ending
    // the test binary, and store waits show the override cursor that aBusyStoreIsToldInTime
    // checks.
    void initTestCase()
    {
        watchExits();
        store::setWaitNotifier(app::showWaitCursor);  // as the program's start-up does
    }

    // addUser passes the password twice, so both stored passwords start as "old". login_ is
    // replaced so that comeBacks starts again at zero.
    void init()
    {
        dir_ = std::make_unique<ProgramDir>();
        QVERIFY(dir_->ok());
        QVERIFY(dir_->addUser("alice", "old"));
        login_ = FakeLogin{};
    }

    void panelsTakeTheFocus_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("box");
        QTest::newRow("add") << "主界面_添加按钮" << "主界面_添加图片框" << "主界面_添加用户编辑框";
        QTest::newRow("change") << "主界面_更改内容" << "主界面_更改图片框" << "主界面_更改用户编辑框1";
        QTest::newRow("password") << "主界面_更改口令" << "主界面_更改口令图片框1" << "主界面_更改口令密码编辑框1";
    }

    // For each opening button, the panel becomes visible, the focus goes to the panel's first box,
    // and the list is disabled while the panel is up.
    void panelsTakeTheFocus()
    {
        QFETCH(QString, button);
        QFETCH(QString, panel);
        QFETCH(QString, box);
        addRows({{1, "a", "b", "c"}});
        auto w = open();
        clickRow(w->主界面_超级列表框, 0);
        MessageBoxes boxes;
        QTest::mouseClick(w->findChild<QPushButton*>(button), Qt::LeftButton);
        QVERIFY(w->findChild<QWidget*>(panel)->isVisible());
        QCOMPARE(w->focusWidget(), w->findChild<QWidget*>(box));
        QVERIFY(!w->主界面_超级列表框->isEnabled());

        // Enter in a panel's box starts nothing: only the panel's buttons act.
        const QStringList asked = boxes.texts();
        auto* edit = w->findChild<QLineEdit*>(box);
        edit->setText(QStringLiteral("typed"));
        QTest::keyClick(edit, Qt::Key_Return);
        // The keypad Enter is sent with KeypadModifier, so both Return and keypad Enter are
        // covered.
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(boxes.texts(), asked);
        QVERIFY(w->findChild<QWidget*>(panel)->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("typed"));
        QCOMPARE(dir_->entries("alice").size(), size_t(1));
        QCOMPARE(dir_->passwords("alice").first, std::string("old"));
    }

    // The numbers {1, 5, 2} are inserted out of order. The expected 6 is the largest plus one:
    // neither the count plus one (4) nor the last inserted plus one (3). An empty table gives 1.
    void addNumbersLargestPlusOne_data()
    {
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<QString>("number");
        QTest::newRow("empty table") << QList<int>{} << "1";
        QTest::newRow("after 1, 2, 5") << QList<int>{1, 5, 2} << "6";
    }

    // A successful add closes the panel, empties all three boxes, appends the row with the new
    // number, and leaves no row selected and no transaction open.
    void addNumbersLargestPlusOne()
    {
        QFETCH(QList<int>, existing);
        QFETCH(QString, number);
        for (int n : existing)
            QVERIFY(dir_->addEntry("alice", {n, "x", "y", "z"}));
        auto w = open();
        MessageBoxes boxes;
        add(w.get(), "新账号", "pw", "");
        QCOMPARE(boxes.texts(), QStringList{});
        QCOMPARE(w->addedNumber(), number);
        QVERIFY(!w->主界面_添加图片框->isVisible());
        QVERIFY(!w->inPanelState());
        QCOMPARE(texts(addBoxes(w.get())), (QStringList{"", "", ""}));
        const int last = w->主界面_超级列表框->rowCount() - 1;
        QCOMPARE(rowTexts(w->主界面_超级列表框, last), (QStringList{number, "新账号", "pw", ""}));
        QCOMPARE(w->主界面_超级列表框->firstSelectedRow(), -1);
        QCOMPARE(dir_->entries("alice").back().number, number.toInt());
        QVERIFY(!w->主界面_外部数据库.inTransaction());
    }

    // Deleting number 3, the largest, leaves 2 as the largest. The next add therefore takes 2 + 1
    // = 3 again, and the store holds three entries.
    void addReusesTheNumberOfTheDeletedLargest()
    {
        addRows({{1, "a", "", ""}, {2, "b", "", ""}, {3, "c", "", ""}});
        auto w = open();
        MessageBoxes boxes;
        clickRow(w->主界面_超级列表框, 2);
        boxes.queue(OK);
        QTest::mouseClick(w->主界面_删除按钮, Qt::LeftButton);
        add(w.get(), "d", "p", "n");
        QCOMPARE(w->addedNumber(), QStringLiteral("3"));
        QCOMPARE(dir_->entries("alice").size(), size_t(3));
    }

    // Another copy of the program is adding at the same moment: it holds the write lock with
    // its new entry not yet committed. The number is read only once that copy is done.
    void concurrentAddsGetDistinctNumbers()
    {
        auto w = open();
        MessageBoxes boxes;
        // The other thread sets locked only after its insert has run inside its open transaction.
        // The main thread spins until then, so the add starts while the other connection holds the
        // write lock for 300 ms. Had the window read the largest number before that commit, both
        // entries would be numbered 1. The test expects 1 and 2, with no box shown.
        std::atomic<bool> locked{false};
        std::thread other([&] {
            store::Connection c;
            c.open(dir_->storePath(), store::kDatabasePassword);
            c.begin();
            c.execute(store::sql::entryInsert("alice", "1", "other copy", "p", ""));
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            c.commit();
        });
        while (!locked)
            std::this_thread::yield();
        add(w.get(), "this copy", "p", "");
        other.join();
        QCOMPARE(boxes.texts(), QStringList{});
        const auto stored = dir_->entries("alice");
        QCOMPARE(stored.size(), size_t(2));
        QCOMPARE(stored[0].number, 1);
        QCOMPARE(stored[1].number, 2);
        QCOMPARE(w->主界面_超级列表框->rowCount(), 2);
    }

    void addRefusesEmptyNameOrPassword_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("no name") << "" << "pw";
        QTest::newRow("no password") << "name" << "";
        QTest::newRow("neither") << "" << "";
    }

    // lockedWhileAsking starts true, so the test also fails if the message function is never
    // called. The refused add still shows 5 (largest 4 plus one) as addedNumber. The panel stays
    // with the typed texts, and the focus returns to the user box.
    void addRefusesEmptyNameOrPassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        addRows({{4, "a", "b", "c"}});
        auto w = open();
        MessageBoxes boxes;
        bool lockedWhileAsking = true;
        w->setMessageFunction([&](const QString& text, shell::Buttons b) {
            // Another copy of the program must be able to write while the box is up.
            store::Connection other;
            other.open(dir_->storePath(), store::kDatabasePassword);
            // Counts as locked if the window is still inside a transaction, or if a second
            // connection cannot begin one while the box is up.
            lockedWhileAsking = w->主界面_外部数据库.inTransaction() || !other.begin();
            other.rollback();
            return shell::messageBox(text, b);
        });
        add(w.get(), user, password, "note");
        QCOMPARE(boxes.texts(), QStringList{"请输入内容"});
        QVERIFY(!lockedWhileAsking);
        QCOMPARE(w->addedNumber(), QStringLiteral("5"));
        QVERIFY(w->主界面_添加图片框->isVisible());
        QCOMPARE(texts(addBoxes(w.get())), (QStringList{user, password, "note"}));
        QCOMPARE(w->focusWidget(), w->主界面_添加用户编辑框);
        QCOMPARE(dir_->entries("alice").size(), size_t(1));
    }

    // The exit button empties all three boxes and stores nothing, which is the state
    // "addLeavesAnEmptyPanelBehind" names.
    void addLeavesAnEmptyPanelBehind()
    {
        auto w = open();
        MessageBoxes boxes;
        QTest::mouseClick(w->主界面_添加按钮, Qt::LeftButton);
        w->主界面_添加用户编辑框->setText("typed");
        w->主界面_添加备注编辑框->setText("typed");
        QTest::mouseClick(w->主界面_添加用户退出, Qt::LeftButton);
        QVERIFY(!w->inPanelState());
        QCOMPARE(texts(addBoxes(w.get())), (QStringList{"", "", ""}));
        QCOMPARE(dir_->entries("alice").size(), size_t(0));
    }

    // The only entry is numbered 2147483647, the largest int, so the largest plus one has no room.
    // The add is refused with a box, the panel and texts stay, and no transaction is left open.
    void addWhenNumbersRunOut()
    {
        addRows({{2147483647, "max", "p", ""}});
        auto w = open();
        MessageBoxes boxes;
        add(w.get(), "one", "more", "entry");
        QCOMPARE(boxes.texts(), QStringList{"编号已用完，无法添加"});
        QVERIFY(w->主界面_添加图片框->isVisible());
        QCOMPARE(texts(addBoxes(w.get())), (QStringList{"one", "more", "entry"}));
        QCOMPARE(dir_->entries("alice").size(), size_t(1));
        QVERIFY(!w->主界面_外部数据库.inTransaction());
    }

    void changeAndDeleteNeedASelectedRow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("change") << "主界面_更改内容";
        QTest::newRow("delete") << "主界面_删除按钮";
    }

    // With no row clicked, change and delete each show a single box without a Cancel button, open
    // no panel and touch nothing.
    void changeAndDeleteNeedASelectedRow()
    {
        QFETCH(QString, button);
        addRows({{1, "a", "b", "c"}});
        auto w = open();
        MessageBoxes boxes;
        QTest::mouseClick(w->findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{"没有选中行"});
        QVERIFY(!boxes.seen().first().hasCancel);
        QVERIFY(!w->inPanelState());
        QCOMPARE(dir_->entries("alice").size(), size_t(1));
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("question");
        QTest::newRow("change") << "主界面_更改内容" << "你确定更改？";
        QTest::newRow("delete") << "主界面_删除按钮" << "你确定删除？";
        QTest::newRow("delete all") << "主界面_全部删除按钮" << "你确定全部删除？";
        QTest::newRow("password") << "主界面_更改口令" << "你确定更改？";
    }

    // The question comes on the first button's click, before any panel opens, so answering CANCEL
    // leaves no panel. The entries and alice's password stay as they were.
    void cancelChangesNothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, question);
        addRows({{1, "a", "b", "c"}});
        auto w = open();
        clickRow(w->主界面_超级列表框, 0);
        MessageBoxes boxes;
        boxes.queue(CANCEL);
        QTest::mouseClick(w->findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{question});
        QVERIFY(boxes.seen().first().hasCancel);
        QVERIFY(!w->inPanelState());
        QCOMPARE(dir_->entries("alice").size(), size_t(1));
        QCOMPARE(dir_->passwords("alice").first, std::string("old"));
    }

    // Row 2 is clicked and row 1 is then added with Ctrl. Change acts on row 1, the topmost
    // selected row, not on the row clicked first. Saving three emptied boxes stores empty texts
    // for number 2, leaves numbers 1 and 3 alone, and clears the selection.
    void changeActsOnTheTopmostSelectedRow()
    {
        addRows({{1, "a1", "p1", "n1"}, {2, "a2", "p2", "n2"}, {3, "a3", "p3", "n3"}});
        auto w = open();
        clickRow(w->主界面_超级列表框, 2);
        clickRow(w->主界面_超级列表框, 1, Qt::ControlModifier);
        MessageBoxes boxes;
        QTest::mouseClick(w->主界面_更改内容, Qt::LeftButton);
        QCOMPARE(texts(changeBoxes(w.get())), (QStringList{"a2", "p2", "n2"}));
        for (QLineEdit* b : changeBoxes(w.get()))
            b->clear();
        QTest::mouseClick(w->主界面_更改用户按钮1, Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList{"你确定更改？", "更改成功"}));
        QVERIFY(!w->inPanelState());
        const auto stored = dir_->entries("alice");
        QCOMPARE(stored[0].user, std::string("a1"));
        QCOMPARE(stored[1].number, 2);
        QCOMPARE(stored[1].user + stored[1].password + stored[1].note, std::string());
        QCOMPARE(stored[2].user, std::string("a3"));
        QCOMPARE(rowTexts(w->主界面_超级列表框, 1), (QStringList{"2", "", "", ""}));
        QCOMPARE(w->主界面_超级列表框->firstSelectedRow(), -1);
    }

    // Leaving the change panel empties its boxes and stores nothing, so entry 1 keeps user "a".
    void changePanelExitEmptiesItsBoxes()
    {
        addRows({{1, "a", "b", "c"}});
        auto w = open();
        clickRow(w->主界面_超级列表框, 0);
        MessageBoxes boxes;
        QTest::mouseClick(w->主界面_更改内容, Qt::LeftButton);
        w->主界面_更改用户编辑框1->setText("changed");
        QTest::mouseClick(w->主界面_更改用户退出1, Qt::LeftButton);
        QVERIFY(!w->inPanelState());
        QCOMPARE(texts(changeBoxes(w.get())), (QStringList{"", "", ""}));
        QCOMPARE(dir_->entries("alice")[0].user, std::string("a"));
    }

    // The same topmost rule holds for delete: number 2 goes, 1 and 3 stay, and the store
    // connection remains open afterwards.
    void deleteActsOnTheTopmostSelectedRow()
    {
        addRows({{1, "a1", "", ""}, {2, "a2", "", ""}, {3, "a3", "", ""}});
        auto w = open();
        clickRow(w->主界面_超级列表框, 2);
        clickRow(w->主界面_超级列表框, 1, Qt::ControlModifier);
        MessageBoxes boxes;
        QTest::mouseClick(w->主界面_删除按钮, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{"你确定删除？"});
        const auto stored = dir_->entries("alice");
        QCOMPARE(stored.size(), size_t(2));
        QCOMPARE(stored[0].number, 1);
        QCOMPARE(stored[1].number, 3);
        QCOMPARE(w->主界面_超级列表框->rowCount(), 2);
        QCOMPARE(w->主界面_超级列表框->firstSelectedRow(), -1);
        QVERIFY(w->主界面_外部数据库.isOpen());
    }

    void deleteAll_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("empty list") << 0;
        QTest::newRow("three rows") << 3;
    }

    // Even an empty list is asked about and reported as deleted. rowsWhileTelling is overwritten
    // at every box, so it ends with the row count seen during the last box, the success message.
    void deleteAll()
    {
        QFETCH(int, rows);
        for (int i = 1; i <= rows; ++i)
            QVERIFY(dir_->addEntry("alice", {i, "u", "p", "n"}));
        auto w = open();
        MessageBoxes boxes;
        int rowsWhileTelling = -1;
        w->setMessageFunction([&](const QString& text, shell::Buttons b) {
            rowsWhileTelling = w->主界面_超级列表框->rowCount();
            return shell::messageBox(text, b);
        });
        QTest::mouseClick(w->主界面_全部删除按钮, Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList{"你确定全部删除？", "全部删除成功"}));
        QCOMPARE(rowsWhileTelling, rows);  // the old rows stay until the message is gone
        QCOMPARE(w->主界面_超级列表框->rowCount(), 0);
        QCOMPARE(dir_->entries("alice").size(), size_t(0));
    }

    // "stored" is compared with both stored passwords. A mismatch or empty input empties both
    // boxes and keeps the panel open. Of the two lengths named in the row names, 17 bytes gets
    // shell::passwordTooLongText() and 16 bytes is accepted.
    void passwordChange_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("boxesAfter");
        QTest::addColumn<bool>("panelAfter");
        QTest::addColumn<QString>("stored");
        // The apostrophe in the password goes through the statement built from it and must come
        // back unchanged.
        QTest::newRow("equal") << "新口令'1" << "新口令'1" << QStringList{"你确定更改？", "密码更改成功"}
                               << QStringList{"新口令'1", "新口令'1"} << false << "新口令'1";
        QTest::newRow("different") << "a" << "b" << QStringList{"你确定更改？", "您二次口令不一致，请重新输入"}
                                   << QStringList{"", ""} << true << "old";
        QTest::newRow("one empty") << "" << "b" << QStringList{"你确定更改？", "您二次口令不一致，请重新输入"}
                                   << QStringList{"", ""} << true << "old";
        QTest::newRow("both empty") << "" << "" << QStringList{"你确定更改？", "请输入口令"} << QStringList{"", ""}
                                    << true << "old";
        // Text can reach the boxes past their limit; the login box could never take it back.
        QTest::newRow("17 bytes") << "口令口令口令口令a" << "口令口令口令口令a"
                                  << QStringList{"你确定更改？", shell::passwordTooLongText()} << QStringList{"", ""} << true
                                  << "old";
        QTest::newRow("16 bytes") << "口令口令口令口令" << "口令口令口令口令" << QStringList{"你确定更改？", "密码更改成功"}
                                  << QStringList{"口令口令口令口令", "口令口令口令口令"} << false << "口令口令口令口令";
    }

    // Every outcome leaves the list with its one row and nothing selected.
    void passwordChange()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, boxesAfter);
        QFETCH(bool, panelAfter);
        QFETCH(QString, stored);
        addRows({{1, "a", "b", "c"}});
        auto w = open();
        MessageBoxes boxes;
        QTest::mouseClick(w->主界面_更改口令, Qt::LeftButton);
        w->主界面_更改口令密码编辑框1->setText(first);
        w->主界面_更改口令密码编辑框2->setText(second);
        QTest::mouseClick(w->主界面_更改口令密码按钮2, Qt::LeftButton);
        QCOMPARE(boxes.texts(), messages);
        QCOMPARE(texts(passwordBoxes(w.get())), boxesAfter);
        QCOMPARE(w->主界面_更改口令图片框1->isVisible(), panelAfter);
        if (panelAfter)
            QCOMPARE(w->focusWidget(), w->主界面_更改口令密码编辑框1);
        const auto pw = dir_->passwords("alice");
        QCOMPARE(QString::fromStdString(pw.first), stored);
        QCOMPARE(QString::fromStdString(pw.second), stored);
        QCOMPARE(w->主界面_超级列表框->rowCount(), 1);
        QCOMPARE(w->主界面_超级列表框->firstSelectedRow(), -1);
    }

    // After a successful change, reopening the panel shows the texts used last time. Only the
    // panel's exit button empties the boxes.
    void passwordPanelKeepsItsTextsUntilExit()
    {
        auto w = open();
        MessageBoxes boxes;
        QTest::mouseClick(w->主界面_更改口令, Qt::LeftButton);
        w->主界面_更改口令密码编辑框1->setText("n");
        w->主界面_更改口令密码编辑框2->setText("n");
        QTest::mouseClick(w->主界面_更改口令密码按钮2, Qt::LeftButton);
        QTest::mouseClick(w->主界面_更改口令, Qt::LeftButton);
        QCOMPARE(texts(passwordBoxes(w.get())), (QStringList{"n", "n"}));
        QTest::mouseClick(w->主界面_更改口令密码退出2, Qt::LeftButton);
        QCOMPARE(texts(passwordBoxes(w.get())), (QStringList{"", ""}));
        QVERIFY(!w->inPanelState());
    }

    // A screen reader puts the passwords in: what the login box could not take back never gets
    // into the boxes, and a password that fits is changed as it would be when typed.
    void passwordChangeThroughAScreenReader()
    {
        auto w = open();
        MessageBoxes boxes;
        QTest::mouseClick(w->主界面_更改口令, Qt::LeftButton);
        const auto putIn = [&](const QString& text) {
            for (QLineEdit* box : passwordBoxes(w.get()))
                QAccessible::queryAccessibleInterface(box)->editableTextInterface()->insertText(0, text);
        };
        // insertText goes past the boxes' length limit. The result is the empty-password message,
        // so the boxes hold nothing. The panel stays open, so the second try asks no question
        // again and only reports success.
        putIn(QString(60007, QChar(u'密')));
        QTest::mouseClick(w->主界面_更改口令密码按钮2, Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList{"你确定更改？", "请输入口令"}));
        QCOMPARE(dir_->passwords("alice").first, std::string("old"));
        boxes.clear();
        putIn(QStringLiteral("新口令"));
        QTest::mouseClick(w->主界面_更改口令密码按钮2, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{"密码更改成功"});
        QCOMPARE(dir_->passwords("alice").first, std::string("新口令"));
    }

    // Another process drops the entry table, or removes the row or the user, behind the window's back.
    // A change of an entry that did not happen shows the list as the store holds it, in list state;
    // the other panels stay with what was typed.
    void refusedChangesAreToldAndKeepTheTexts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("panelStays");
        // Only add and password keep their panel. Change, delete and delete all go back to list
        // state. The typed texts stay in every case.
        QTest::newRow("add, table dropped") << "add" << "drop table alice" << QStringList{"添加失败，内容没有保存"} << true;
        QTest::newRow("change, table dropped")
            << "change" << "drop table alice" << QStringList{"你确定更改？", "更改失败，内容没有保存"} << false;
        QTest::newRow("change, entry gone")
            << "change" << "delete from alice" << QStringList{"你确定更改？", "该条目已不存在，更改没有保存"} << false;
        QTest::newRow("delete, table dropped")
            << "delete" << "drop table alice" << QStringList{"你确定删除？", "删除失败"} << false;
        QTest::newRow("delete, entry gone")
            << "delete" << "delete from alice" << QStringList{"你确定删除？", "该条目已不存在，没有删除任何内容"} << false;
        QTest::newRow("delete all, table dropped")
            << "delete all" << "drop table alice" << QStringList{"你确定全部删除？", "全部删除失败"} << false;
        QTest::newRow("password, user gone") << "password" << "delete from management"
                                             << QStringList{"你确定更改？", "密码更改失败，口令没有改变"} << true;
    }

    // Row 0 is clicked first so change and delete have a row. The meanwhile statement runs on its
    // own connection after the panel is opened and before the go click, so the window acts on a
    // store that no longer matches its list.
    void refusedChangesAreToldAndKeepTheTexts()
    {
        QFETCH(QString, action);
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, messages);
        QFETCH(bool, panelStays);
        addRows({{1, "a", "b", "c"}});
        auto w = open();
        clickRow(w->主界面_超级列表框, 0);
        MessageBoxes boxes;
        QList<QLineEdit*> panelBoxes;
        QPushButton* go = startTypedAction(w.get(), action, &panelBoxes);
        QVERIFY(dir_->exec(meanwhile.toStdString()));
        QTest::mouseClick(go, Qt::LeftButton);
        QCOMPARE(boxes.texts(), messages);
        for (QLineEdit* b : panelBoxes)
            QCOMPARE(b->text(), QStringLiteral("typed"));
        QCOMPARE(w->inPanelState(), panelStays);
        if (!panelStays)
            QCOMPARE(listedRows(w.get()), storedRows("alice"));
        QVERIFY(!w->主界面_外部数据库.inTransaction());
    }

    // Copy B of the program works on the entries copy A lists: A's change or delete of the entry it
    // shows must not reach whatever B left under that number.
    void staleRowsAreLeftAlone_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QString>("message");
        // "replaced" gives number 3 to different content. "edited" changes only its note. In both
        // cases the row A lists as number 3 no longer matches the store.
        const QStringList replaced{"delete from alice where ID=3", "insert into alice(ID,用户名,口令,备注) values('3','B-new','B-pw','')"};
        const QStringList edited{"update alice set 备注='B-note' where ID=3"};
        const QString elsewhere = QStringLiteral("该条目已被其他程序更改或删除，没有更改任何内容");
        QTest::newRow("change, number given to a new entry") << "change" << replaced << elsewhere;
        QTest::newRow("change, entry changed") << "change" << edited << elsewhere;
        QTest::newRow("delete, number given to a new entry") << "delete" << replaced << elsewhere;
        QTest::newRow("delete, entry changed") << "delete" << edited << elsewhere;
    }

    void staleRowsAreLeftAlone()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, meanwhile);
        QFETCH(QString, message);
        addRows({{1, "site1", "p1", ""}, {2, "site2", "p2", ""}, {3, "site3", "p3", "n3"}});
        auto w = open();
        clickRow(w->主界面_超级列表框, 2);
        // Row 2 is the entry numbered 3, the one both statement lists act on.
        QCOMPARE(w->主界面_超级列表框->cellText(2, 1), QStringLiteral("site3"));
        MessageBoxes boxes;
        QList<QLineEdit*> panelBoxes;
        QPushButton* go = startAction(w.get(), action, &panelBoxes);
        for (QLineEdit* b : panelBoxes)
            b->setText("A-typed");
        for (const QString& statement : meanwhile)
            QVERIFY(dir_->exec(statement.toStdString()));
        // The snapshot is taken after B's statements. Equality afterwards shows A changed nothing
        // and refreshed its list to the store's rows.
        const QList<QStringList> before = storedRows("alice");

        QTest::mouseClick(go, Qt::LeftButton);
        QCOMPARE(boxes.texts().last(), message);
        QCOMPARE(storedRows("alice"), before);
        QCOMPARE(listedRows(w.get()), before);
        QVERIFY(!w->inPanelState());
        QVERIFY(!w->主界面_外部数据库.inTransaction());
    }

    // Two copies signed in as one user, each working on its own entries while its list misses the
    // other's latest: the check of the listed entry never refuses an entry that is as shown.
    void twoCopiesSideBySide()
    {
        auto a = open();
        auto b = open();
        MessageBoxes boxes;
        // Each add is interleaved with one in the other window, so neither list shows the other's
        // latest entry. The later change in A and delete in B must still succeed, with no refusal
        // box.
        for (int i = 0; i < 4; ++i) {
            add(a.get(), QStringLiteral("a%1").arg(i), "p", "");
            add(b.get(), QStringLiteral("b%1").arg(i), "p", "");
        }
        const auto rowOf = [](book::MainWindow* w, const QString& user) {
            for (int row = 0; row < w->主界面_超级列表框->rowCount(); ++row)
                if (w->主界面_超级列表框->cellText(row, 1) == user)
                    return row;
            return -1;
        };
        clickRow(a->主界面_超级列表框, rowOf(a.get(), "a2"));
        QTest::mouseClick(a->主界面_更改内容, Qt::LeftButton);
        a->主界面_更改备注编辑框1->setText("changed by A");
        QTest::mouseClick(a->主界面_更改用户按钮1, Qt::LeftButton);
        clickRow(b->主界面_超级列表框, rowOf(b.get(), "b1"));
        QTest::mouseClick(b->主界面_删除按钮, Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList{"你确定更改？", "更改成功", "你确定删除？"}));
        QStringList stored;
        for (const QStringList& row : storedRows("alice"))
            stored << row.at(1) + "/" + row.at(3);
        stored.sort();
        QCOMPARE(stored, (QStringList{"a0/", "a1/", "a2/changed by A", "a3/", "b0/", "b2/", "b3/"}));
    }

    // Bytes that are no UTF-8 (written by some other tool) show as replacement characters; the
    // entry is still the one the list shows, and can be changed and deleted.
    void entriesStoredAsOtherBytesCanBeChanged_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("change") << "change" << QStringList{"你确定更改？", "更改成功"} << 1;
        QTest::newRow("delete") << "delete" << QStringList{"你确定删除？"} << 0;
    }

    void entriesStoredAsOtherBytesCanBeChanged()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, messages);
        QFETCH(int, rowsAfter);
        // The user column is filled from raw bytes cast to TEXT through SQL, so the value never
        // passes through the program's own text conversion.
        QVERIFY(dir_->exec("insert into alice(ID,用户名,口令,备注) values('1',CAST(X'D5C5C8FD' AS TEXT),'p','')"));
        auto w = open();
        clickRow(w->主界面_超级列表框, 0);
        MessageBoxes boxes;
        QList<QLineEdit*> panelBoxes;
        // Change and delete both work on that row. After a change, the user column holds "typed".
        QPushButton* go = startTypedAction(w.get(), action, &panelBoxes);
        QTest::mouseClick(go, Qt::LeftButton);
        QCOMPARE(boxes.texts(), messages);
        QCOMPARE(int(storedRows("alice").size()), rowsAfter);
        if (rowsAfter == 1)
            QCOMPARE(storedRows("alice").first().at(1), QStringLiteral("typed"));
    }

    // Another program holds the store's exclusive lock: every change waits once, for a bounded
    // time, then says so and keeps what was typed; nothing is changed, nothing emptied.
    void aBusyStoreIsToldInTime_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("messages");
        const QString busy = QStringLiteral("数据库正被其他程序使用，请稍后再试");
        QTest::newRow("add") << "add" << QStringList{busy};
        QTest::newRow("change") << "change" << QStringList{"你确定更改？", busy};
        QTest::newRow("delete") << "delete" << QStringList{"你确定删除？", busy};
        QTest::newRow("delete all") << "delete all" << QStringList{"你确定全部删除？", busy};
        QTest::newRow("password") << "password" << QStringList{"你确定更改？", busy};
    }

    void aBusyStoreIsToldInTime()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, messages);
        addRows({{1, "a", "b", "c"}, {2, "d", "e", "f"}});
        auto w = open();
        clickRow(w->主界面_超级列表框, 0);
        const QList<QStringList> listed = listedRows(w.get());
        MessageBoxes boxes;
        QList<QLineEdit*> panelBoxes;
        QPushButton* go = startTypedAction(w.get(), action, &panelBoxes);
        // The file's bytes are kept so the end of the test can show the file was never written.
        const QByteArray storeBefore = dir_->storeBytes();

        store::Connection other;
        QVERIFY(other.open(dir_->storePath(), store::kDatabasePassword));
        // The exclusive lock is held until the rollback further down, so every statement the
        // action tries has to wait.
        QVERIFY(other.execute("BEGIN EXCLUSIVE").ok);
        QList<Qt::CursorShape> cursors;
        // setWaitNotifier hands back the notifier it replaces. That notifier is kept as shown,
        // called from the wrapper, and put back afterwards. The wrapper records the override
        // cursor at each call, so the first recorded shape must be the wait cursor.
        const store::WaitNotifier shown = store::setWaitNotifier({});
        store::setWaitNotifier([&](bool waiting) {
            shown(waiting);
            const QCursor* c = QGuiApplication::overrideCursor();
            cursors << (c ? c->shape() : Qt::ArrowCursor);
        });
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(go, Qt::LeftButton);
        const qint64 took = clock.elapsed();
        store::setWaitNotifier(shown);
        other.rollback();

        QCOMPARE(boxes.texts(), messages);
        // One wait for the whole action, not one for each statement it runs.
        QVERIFY2(took < 2 * store::kLockWait.count(), qPrintable(QString::number(took)));
        QVERIFY(!cursors.isEmpty());
        QCOMPARE(cursors.first(), Qt::WaitCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        for (QLineEdit* b : panelBoxes)
            QCOMPARE(b->text(), QStringLiteral("typed"));
        // Only the actions that opened a panel stay in it.
        QCOMPARE(w->inPanelState(), !panelBoxes.isEmpty());
        QCOMPARE(listedRows(w.get()), listed);
        QCOMPARE(dir_->storeBytes(), storeBefore);
        QVERIFY(!w->主界面_外部数据库.inTransaction());
    }

    // While another program holds the lock, the window repaints and answers within the wait; a
    // press that a screen reader started (a button's timer) waits until the action is over, so no
    // second action runs inside the first.
    void theWindowPaintsAndAnswersWhileItWaits()
    {
        addRows({{1, "a", "b", "c"}});
        auto w = open();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        MessageBoxes boxes;
        QList<QLineEdit*> panelBoxes;
        QPushButton* go = startTypedAction(w.get(), "add", &panelBoxes);
        store::Connection other;
        QVERIFY(other.open(dir_->storePath(), store::kDatabasePassword));
        QVERIFY(other.execute("BEGIN EXCLUSIVE").ok);

        bool waiting = false;
        int paints = 0, answers = 0, presses = 0;
        // The tick lets the window handle events during the lock wait.
        store::setWaitTick(shell::keepAnswering);  // as the program's start-up does
        const store::WaitNotifier shown = store::setWaitNotifier({});
        store::setWaitNotifier([&](bool now) {
            waiting = now;
            shown(now);
        });
        // An application-wide filter counts paint events of w's widgets that arrive while waiting.
        // It returns false, so painting still happens.
        struct PaintWatch : QObject {
            std::function<void(QObject*)> seen;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Paint) seen(o);
                return false;
            }
        } watch;
        watch.seen = [&](QObject* o) {
            if (waiting && o->isWidgetType() && static_cast<QWidget*>(o)->window() == w.get()) ++paints;
        };
        qApp->installEventFilter(&watch);
        QPushButton second(QStringLiteral("second action"));
        int pressesDuringWait = 0;
        connect(&second, &QPushButton::clicked, this, [&] {
            ++presses;
            pressesDuringWait += waiting ? 1 : 0;
        });
        // Asked for before the action, as the desktop and a screen reader would during it.
        w->update();
        QMetaObject::invokeMethod(this, [&] { answers += waiting ? 1 : 0; }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(&second, [&] { second.animateClick(); }, Qt::QueuedConnection);

        QTest::mouseClick(go, Qt::LeftButton);
        store::setWaitNotifier(shown);
        other.rollback();
        qApp->removeEventFilter(&watch);
        QVERIFY(paints > 0);
        QCOMPARE(answers, 1);
        QCOMPARE(pressesDuringWait, 0);
        QTRY_COMPARE(presses, 1);  // held back, not lost
        QCOMPARE(boxes.texts(), QStringList{shell::storeBusyText()});
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        for (QLineEdit* b : panelBoxes)
            QCOMPARE(b->text(), QStringLiteral("typed"));
    }

    // The disk has no room for the new entry: the user is told so, and keeps what was typed.
    void aFullDiskIsTold()
    {
        addRows({{1, "a", "b", "c"}});
        const QByteArray store = dir_->storeBytes();
        const QString folder = dir_->path();
        // Once SmallDisk is set up on the folder, the saved store bytes are written to the store
        // path. A filler file then grows in 4096-byte blocks until a write or flush fails, leaving
        // no room for the add.
        const testsupport::SmallDisk disk(folder);
        if (!disk.mounted())
            QSKIP("no file system can be mounted here");
        {
            QFile f(QString::fromStdString(dir_->storePath()));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(store) == store.size() && f.flush());
            f.close();
            QFile filler(folder + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        {
            // The inner scope destroys the window before the store file's bytes are compared.
            auto w = open();
            MessageBoxes boxes;
            QList<QLineEdit*> panelBoxes;
            QPushButton* go = startTypedAction(w.get(), "add", &panelBoxes);
            QTest::mouseClick(go, Qt::LeftButton);
            QCOMPARE(boxes.texts(), QStringList{shell::storeFullText(QString::fromStdString(dir_->storePath()))});
            for (QLineEdit* b : panelBoxes)
                QCOMPARE(b->text(), QStringLiteral("typed"));
            QCOMPARE(w->主界面_超级列表框->rowCount(), 1);
        }
        QCOMPARE(dir_->storeBytes(), store);
    }

    // A page of the entry table goes bad while the window is open: nothing is written to the file,
    // and the list keeps what it showed.
    void aDamagedStoreIsToldAndNeverWritten_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("add") << "add" << QStringList{"damaged"};
        QTest::newRow("change") << "change" << QStringList{"你确定更改？", "damaged"};
        QTest::newRow("delete") << "delete" << QStringList{"你确定删除？", "damaged"};
        QTest::newRow("delete all") << "delete all" << QStringList{"你确定全部删除？", "damaged"};
    }

    void aDamagedStoreIsToldAndNeverWritten()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, messages);
        for (int i = 1; i <= 300; ++i)
            QVERIFY(dir_->addEntry("alice", {i, "site" + std::to_string(i), "pw", "note"}));
        auto w = open();
        QCOMPARE(w->主界面_超级列表框->rowCount(), 300);
        clickRow(w->主界面_超级列表框, 0);
        const QList<QStringList> listed = listedRows(w.get());
        QVERIFY(dir_->damageTable("alice"));
        const QByteArray storeBefore = dir_->storeBytes();
        const QString damaged = shell::storeDamagedText(QString::fromStdString(dir_->storePath()));
        // The "damaged" placeholder becomes the path-bearing message, known only at run time.
        messages.replaceInStrings(QStringLiteral("damaged"), damaged);
        MessageBoxes boxes;
        QList<QLineEdit*> panelBoxes;
        QPushButton* go = startTypedAction(w.get(), action, &panelBoxes);
        QTest::mouseClick(go, Qt::LeftButton);
        QCOMPARE(boxes.texts(), messages);
        QVERIFY(damaged.contains(QString::fromStdString(dir_->storePath())));
        for (QLineEdit* b : panelBoxes)
            QCOMPARE(b->text(), QStringLiteral("typed"));
        // Open panels are closed so that the password button can open its own panel.
        if (action == "add")
            QTest::mouseClick(w->主界面_添加用户退出, Qt::LeftButton);
        if (action == "change")
            QTest::mouseClick(w->主界面_更改用户退出1, Qt::LeftButton);
        // Once known, the damage keeps every later change away from the file.
        boxes.clear();
        QTest::mouseClick(w->主界面_更改口令, Qt::LeftButton);
        w->主界面_更改口令密码编辑框1->setText("new");
        w->主界面_更改口令密码编辑框2->setText("new");
        QTest::mouseClick(w->主界面_更改口令密码按钮2, Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList{"你确定更改？", damaged}));
        QCOMPARE(dir_->storeBytes(), storeBefore);
        QCOMPARE(listedRows(w.get()), listed);
    }

    // An older store: user "Bob" has no table of his own, user "bob" owns the table bob.
    void aCaseDifferentTableIsAnotherUsers()
    {
        QVERIFY(dir_->addUser("bob", "pw"));
        QVERIFY(dir_->addEntry("bob", {1, "b-user", "b-pw", "b-note"}));
        // "Bob" is entered as a user only, with no entry table. His window lists 0 rows, and the
        // add gets number 1 yet fails. Delete all fails too, and bob's table keeps its one row.
        QVERIFY(dir_->exec(store::sql::userInsert("Bob", "pw", "pw")));
        const QList<QStringList> before = storedRows("bob");
        auto w = open(QStringLiteral("Bob"));
        QCOMPARE(w->主界面_超级列表框->rowCount(), 0);
        MessageBoxes boxes;
        add(w.get(), "u", "p", "n");
        QCOMPARE(w->addedNumber(), QStringLiteral("1"));
        QCOMPARE(texts(addBoxes(w.get())), (QStringList{"u", "p", "n"}));
        QTest::mouseClick(w->主界面_添加用户退出, Qt::LeftButton);
        QTest::mouseClick(w->主界面_全部删除按钮, Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList{"添加失败，内容没有保存", "你确定全部删除？", "全部删除失败"}));
        QCOMPARE(w->主界面_超级列表框->rowCount(), 0);
        QCOMPARE(storedRows("bob"), before);
        QVERIFY(!w->主界面_外部数据库.inTransaction());
    }

    // Bob's own table is dropped and bob's made while Bob's window is open.
    void actionsNeverReachACaseDifferentTable_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("add") << "add" << QStringList{"添加失败，内容没有保存"};
        QTest::newRow("change") << "change" << QStringList{"你确定更改？", "更改失败，内容没有保存"};
        QTest::newRow("delete") << "delete" << QStringList{"你确定删除？", "删除失败"};
        QTest::newRow("delete all") << "delete all" << QStringList{"你确定全部删除？", "全部删除失败"};
    }

    // After the panel opens, Bob's table is dropped and a lowercase bob table is made, holding an
    // entry with the same number 1 as the clicked row. Every action must be refused and must leave
    // that entry unchanged.
    void actionsNeverReachACaseDifferentTable()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, messages);
        QVERIFY(dir_->addUser("Bob", "pw"));
        QVERIFY(dir_->addEntry("Bob", {1, "B-user", "B-pw", "B-note"}));
        QVERIFY(dir_->exec(store::sql::userInsert("bob", "pw", "pw")));
        auto w = open(QStringLiteral("Bob"));
        clickRow(w->主界面_超级列表框, 0);
        MessageBoxes boxes;
        QList<QLineEdit*> panelBoxes;
        QPushButton* go = startTypedAction(w.get(), action, &panelBoxes);
        QVERIFY(dir_->exec("drop table Bob"));
        QVERIFY(dir_->exec(store::sql::entryTableCreate("bob")));
        QVERIFY(dir_->addEntry("bob", {1, "b-user", "b-pw", "b-note"}));
        QTest::mouseClick(go, Qt::LeftButton);
        QCOMPARE(boxes.texts(), messages);
        QCOMPARE(storedRows("bob"), (QList<QStringList>{{"1", "b-user", "b-pw", "b-note"}}));
        QVERIFY(!w->主界面_外部数据库.inTransaction());
    }

    // The data covers quote characters and SQL fragments, emoji made of several code units, a
    // 100000-character note, backslashes, percent, underscore and a tab.
    void awkwardTextsRoundTrip_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("note");
        QTest::newRow("quotes") << "o'brien" << "\"''\"" << "it's";
        QTest::newRow("statement pieces") << "a'); drop table alice; --" << "[ID]=1 or 1=1" << "'||'";
        QTest::newRow("chinese and emoji") << "张三" << "密码🔑" << "备注：😀👍🏽";
        QTest::newRow("empty note") << "u" << "p" << "";
        QTest::newRow("long note") << "u" << "p" << QString(100000, QChar(u'长'));
        QTest::newRow("backslashes and percent") << "C:\\dir\\" << "100%_" << "tab\there";
    }

    // The texts are added, then saved again unchanged through the change panel. The list shows the
    // same texts both times, and the stored note matches.
    void awkwardTextsRoundTrip()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, note);
        auto w = open();
        MessageBoxes boxes;
        add(w.get(), user, password, note);
        QCOMPARE(boxes.texts(), QStringList{});
        QCOMPARE(rowTexts(w->主界面_超级列表框, 0), (QStringList{"1", user, password, note}));
        const auto stored = dir_->entries("alice");
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(QString::fromStdString(stored[0].note), note);

        clickRow(w->主界面_超级列表框, 0);
        QTest::mouseClick(w->主界面_更改内容, Qt::LeftButton);
        QCOMPARE(texts(changeBoxes(w.get())), (QStringList{user, password, note}));
        QTest::mouseClick(w->主界面_更改用户按钮1, Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList{"你确定更改？", "更改成功"}));
        QCOMPARE(rowTexts(w->主界面_超级列表框, 0), (QStringList{"1", user, password, note}));
    }

    // A sync program renames another computer's version over the store while the book is open:
    // the next change goes into that file, with what this computer wrote merged in first.
    void aChangeAfterTheFileWasReplacedKeepsWhatThisComputerWrote()
    {
        // The bytes are taken before any add, so the incoming file lacks "mine". The other
        // connection puts in "theirs" with number 1, the same number the window gave "mine" in the
        // empty table.
        const QByteArray before = dir_->storeBytes();
        auto w = open();
        MessageBoxes boxes;
        add(w.get(), "mine", "m", "");
        const QString incoming = dir_->path() + "/.syncthing.management.mdb.tmp";
        {
            QFile f(incoming);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        store::Connection other;
        QVERIFY(other.open(incoming.toStdString(), store::kDatabasePassword));
        QVERIFY(other.execute(store::sql::entryInsert("alice", "1", "theirs", "t", "")).ok);
        other.close();
        // ::rename replaces the store path in one step while the window still has its connection
        // open.
        QCOMPARE(::rename(QFile::encodeName(incoming).constData(), dir_->storePath().c_str()), 0);

        add(w.get(), "second", "s", "");
        QStringList accounts;
        for (const QStringList& row : listedRows(w.get()))
            accounts << row[1];
        accounts.sort();
        // All three entries must appear, both in the list and in the file now at the store path,
        // with no box shown.
        QCOMPARE(accounts, (QStringList{"mine", "second", "theirs"}));
        QStringList stored;
        for (const Entry& e : dir_->entries("alice"))
            stored << QString::fromStdString(e.user);
        stored.sort();
        QCOMPARE(stored, accounts);
        QCOMPARE(boxes.texts(), QStringList{});
    }
};

QTEST_MAIN(TestEntryActions)
#include "tst_entry_actions.moc"
