// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its controls, the entry list, panel state, the status bar, return and close.

// GCC 12 takes "text" + std::to_string(n) for an overlapping copy (its bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "book_fixture.h"
#include "tests/support/message_boxes.h"

#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

using namespace booktest;

// Receives URLs from QDesktopServices once it is registered as a scheme's handler. open is the
// slot named in setUrlHandler, so it must stay a slot that takes one const QUrl&.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL passed to open, in arrival order. The status bar test expects exactly one URL
    // after a left click and none after a right click.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Records the order in which controls get disabled or enabled.
class EnableOrder : public QObject {
public:
    QStringList names;
    // Logs only EnabledChange events, which Qt sends when a widget's enabled state flips.
    // Returning false passes every event on to the widget untouched.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::EnabledChange)
            names.append(o->objectName());
        return false;
    }
};

// init gives each test a fresh program directory holding user alice with password pw, plus a fresh
// FakeLogin. open then builds the window against both.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDir> dir_;
    // Reassigned in init, so counters such as comeBacks start at zero in every test.
    FakeLogin login_;

    // The user name must be set before the window is built, because the window takes the login
    // link in its constructor. Processing events after show lets queued startup work run before
    // the caller inspects the window.
    std::unique_ptr<book::MainWindow> open(const QString& user)
    {
        login_.userName = user;
        auto w = std::make_unique<book::MainWindow>(dir_->path(), login_.link());
        w->show();
        QCoreApplication::processEvents();
        return w;
    }

private slots:
    // Installed once for the whole run. Later tests read the exit codes from exits(), and init
    // clears them before each test.
    void initTestCase() { watchExits(); }

    void init()
    {
        dir_ = std::make_unique<ProgramDir>();
        QVERIFY(dir_->ok());
        QVERIFY(dir_->addUser("alice", "pw"));
        // Reset before clearing exits, so nothing recorded by an earlier test leaks into this one.
        login_ = FakeLogin{};
        exits().clear();
    }

    // Each row gives an object name, its expected geometry and its caption. The caption is
    // compared only for push buttons and the status label.
    void controlsAreWhereTheyBelong_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        // The window opens laid out as its timers would leave it for a 707 x 449 client area: the
        // list widened, the side buttons (tops and sizes as made) beside it, the panels centred.
        QTest::newRow("list") << "主界面_超级列表框" << QRect(8, 8, 620, 404) << "";
        // Every side button sits at x 643, which is 15 px right of the list's right edge at 8 +
        // 620 = 628. Tops step by 46 up to 163, then by 45 and 44.
        QTest::newRow("add") << "主界面_添加按钮" << QRect(643, 25, 50, 35) << "添加";
        QTest::newRow("change") << "主界面_更改内容" << QRect(643, 71, 50, 35) << "更改\n内容";
        QTest::newRow("delete") << "主界面_删除按钮" << QRect(643, 117, 50, 35) << "删除";
        QTest::newRow("delete all") << "主界面_全部删除按钮" << QRect(643, 163, 50, 35) << "全部\n删除";
        QTest::newRow("password") << "主界面_更改口令" << QRect(643, 208, 50, 35) << "更改\n口令";
        QTest::newRow("return") << "主界面_返回按钮" << QRect(643, 252, 50, 35) << "返回";
        // Docked at the foot of the client area: 449 - 20 = 429, and the bar spans the full width
        // of 707.
        QTest::newRow("status bar") << "状态条1" << QRect(0, 429, 707, 20) << "点击加入群【Vorbel软件】";
        // Centring a 300 x 180 panel gives (707 - 300) / 2 = 203.5 and (449 - 180) / 2 = 134.5,
        // both truncated. All three panels share this rectangle.
        QTest::newRow("add panel") << "主界面_添加图片框" << QRect(203, 134, 300, 180) << "";
        QTest::newRow("change panel") << "主界面_更改图片框" << QRect(203, 134, 300, 180) << "";
        QTest::newRow("password panel") << "主界面_更改口令图片框1" << QRect(203, 134, 300, 180) << "";
    }

    // The window checks (title, fixed 707 x 449 size, no minimise or maximise hint) repeat for
    // every row. The type of the found control then picks which further checks apply.
    void controlsAreWhereTheyBelong()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        auto w = open("alice");
        QCOMPARE(w->windowTitle(), QStringLiteral("Vorbel账号管家--V5.0"));
        QCOMPARE(w->size(), QSize(707, 449));
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        auto* c = w->findChild<QWidget*>(name);
        QVERIFY(c);
        QCOMPARE(c->geometry(), geometry);
        if (auto* b = qobject_cast<QPushButton*>(c)) {
            QCOMPARE(b->text(), caption);
            // No side button may act as an auto-default or default button.
            QVERIFY(!b->autoDefault() && !b->isDefault());
            QVERIFY(b->isVisible() && b->isEnabled());
        } else if (auto* l = qobject_cast<QLabel*>(c)) {
            QCOMPARE(l->text(), caption);
            QCOMPARE(l->toolTip(), QStringLiteral("单击此处加入官方QQ群"));
            QCOMPARE(l->palette().color(QPalette::Window), QColor(216, 216, 0));
            QCOMPARE(l->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(l->font().pixelSize(), 12);
            QCOMPARE(l->font().weight(), QFont::Normal);
        } else if (name.contains("图片框")) {
            QVERIFY(c->isHidden());
        }
    }

    // The signed-in user, the number being added, the cursor sample and the client size are
    // members, not hidden controls: none of them can show.
    void hiddenCarriersStayHidden()
    {
        // None of these names may exist as a widget. The signed-in user is read through
        // signedInUser, and the two timers are found by object name.
        auto w = open("alice");
        for (const char* name : {"标签1", "标签2", "复制标签1", "编辑框1", "编辑框2"})
            QVERIFY2(!w->findChild<QWidget*>(QString::fromUtf8(name)), name);
        QCOMPARE(w->signedInUser(), QStringLiteral("alice"));
        QVERIFY(w->findChild<QTimer*>("时钟1"));
        QVERIFY(w->findChild<QTimer*>("测定位置"));
    }

    void listIsAReportWithAHiddenNumberColumn()
    {
        QVERIFY(dir_->addEntry("alice", {1, "a", "b", "c"}));
        auto w = open("alice");
        book::EntryList* list = w->主界面_超级列表框;
        // Four columns, with the number first. It is hidden, yet cellText still reads it, as the
        // check on cell (0, 0) shows.
        QCOMPARE(list->model()->columnCount(), 4);
        const QStringList titles{"ID", "用户名", "口令", "备注"};
        // Made 0, 120, 120 and 227 wide; the window opens with them in proportion to its list.
        const QList<int> widths{0, 164, 164, 288};
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(list->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
            QCOMPARE(list->columnWidth(c), widths[c]);
        }
        QVERIFY(list->header()->isSectionHidden(0));
        QCOMPARE(list->cellText(0, 0), QStringLiteral("1"));
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The inactive highlight equals the active one, so selected rows keep their colour when
        // the list loses focus.
        QCOMPARE(list->palette().color(QPalette::Inactive, QPalette::Highlight),
                 list->palette().color(QPalette::Active, QPalette::Highlight));
    }

    // Clicks each visible header section; rows must stay in store order (5, 1, 3) instead of being
    // sorted by account, password or note.
    void headerClicksDoNotSort()
    {
        for (const Entry& e : {Entry{5, "b", "x", ""}, Entry{1, "c", "y", ""}, Entry{3, "a", "z", ""}})
            QVERIFY(dir_->addEntry("alice", e));
        auto w = open("alice");
        book::EntryList* list = w->主界面_超级列表框;
        for (int section = 1; section < 4; ++section) {
            // sectionViewportPosition gives the section's left edge in header viewport
            // coordinates, and +5 lands inside it. Section 0 is skipped because it is hidden.
            const int x = list->header()->sectionViewportPosition(section) + 5;
            QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        }
        QCOMPARE(rowTexts(list, 0), (QStringList{"5", "b", "x", ""}));
        QCOMPARE(rowTexts(list, 1), (QStringList{"1", "c", "y", ""}));
        QCOMPARE(rowTexts(list, 2), (QStringList{"3", "a", "z", ""}));
    }

    // alice has two entries. bob exists but has none. nobody is never added, so no entry table
    // exists. All three must open with a correct row count.
    void loadShowsTheStoreAsItIs_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("rows");
        QTest::newRow("user with entries") << "alice" << 2;
        QTest::newRow("user without entries") << "bob" << 0;
        QTest::newRow("no entry table") << "nobody" << 0;
    }

    void loadShowsTheStoreAsItIs()
    {
        QFETCH(QString, user);
        QFETCH(int, rows);
        // Added here rather than in init, because only this test needs a second user.
        QVERIFY(dir_->addUser("bob", "pw"));
        // The apostrophe in the password checks that a quote is shown as data, unchanged.
        QVERIFY(dir_->addEntry("alice", {7, "甲", "口令'1", "备注"}));
        QVERIFY(dir_->addEntry("alice", {2, "b", "", ""}));
        auto w = open(user);
        QCOMPARE(w->signedInUser(), user);
        QCOMPARE(w->signedInUser(), user);
        QCOMPARE(w->主界面_超级列表框->rowCount(), rows);
        // Nothing is selected after loading, which firstSelectedRow reports as -1.
        QCOMPARE(w->主界面_超级列表框->firstSelectedRow(), -1);
        QVERIFY(w->主界面_外部数据库.isOpen());
        if (rows == 2) {
            QCOMPARE(rowTexts(w->主界面_超级列表框, 0), (QStringList{"7", "甲", "口令'1", "备注"}));
            QCOMPARE(rowTexts(w->主界面_超级列表框, 1), (QStringList{"2", "b", "", ""}));
        }
    }

    // userType sets the declared type of the 用户名 column. NULL texts list as empty strings with no
    // fatal call. An integer there calls the fatal handler once, leaves that cell empty, and still
    // shows the other cells.
    void emptyAndForeignValues_data()
    {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<int>("fatal");
        QTest::newRow("NULL texts list empty") << "TEXT" << "insert into alice values(4, NULL, NULL, NULL)"
                                               << QStringList{"4", "", "", ""} << 0;
        QTest::newRow("a number where text belongs is fatal")
            << "INT" << "insert into alice values(5, 42, 'p', 'n')" << QStringList{"5", "", "p", "n"} << 1;
    }

    // A value of the wrong kind stops the program through the store's fatal handler.
    void emptyAndForeignValues()
    {
        QFETCH(QString, userType);
        QFETCH(QString, insert);
        QFETCH(QStringList, row);
        QFETCH(int, fatal);
        // Replaces alice's entry table so the column types and the inserted row come from the data
        // row.
        QVERIFY(dir_->exec("drop table alice"));
        QVERIFY(dir_->exec("create table alice (ID INT, 用户名 " + userType.toStdString() + ", 口令 TEXT, 备注 NOTE)"));
        QVERIFY(dir_->exec(insert.toStdString()));
        int calls = 0;
        // Counts calls instead of stopping the program. It is cleared right after the window is
        // built, because the lambda holds a reference to the local calls.
        store::setFatalDataTypeHandler([&] { ++calls; });
        auto w = open("alice");
        store::setFatalDataTypeHandler(nullptr);
        QCOMPARE(calls, fatal);
        QCOMPARE(rowTexts(w->主界面_超级列表框, 0), row);
    }

    // Forty rows are enough to scroll. Rows 0 and 1 are selected and the list is scrolled to the
    // bottom; after one more entry and a reload, the list has 41 rows, nothing selected, and is
    // back at the top.
    void reloadFollowsTheStoreAndClearsTheSelection()
    {
        for (int i = 1; i <= 40; ++i)
            QVERIFY(dir_->addEntry("alice", {i, "u" + std::to_string(i), "p", ""}));
        auto w = open("alice");
        book::EntryList* list = w->主界面_超级列表框;
        clickRow(list, 0);
        clickRow(list, 1, Qt::ControlModifier);
        QCOMPARE(list->firstSelectedRow(), 0);
        list->scrollToBottom();
        // Confirms the scroll actually moved, so the later check for 0 proves the reload reset it.
        QVERIFY(list->verticalScrollBar()->value() > 0);
        QVERIFY(dir_->addEntry("alice", {41, "g", "h", "i"}));
        w->reloadEntryList();
        QCoreApplication::processEvents();
        QCOMPARE(list->rowCount(), 41);
        QCOMPARE(list->cellText(40, 1), QStringLiteral("g"));
        QCOMPARE(list->firstSelectedRow(), -1);
        QCOMPARE(list->selectedRowIndexes(), QList<int>{});
        QCOMPARE(list->verticalScrollBar()->value(), 0);
    }

    // firstSelectedRow is the lowest selected index whatever the click order. Clicking 3, then 1,
    // then 2 gives 1, and selectedRowIndexes lists {1, 2, 3} in ascending order.
    void firstSelectedRowIsTheTopmost()
    {
        for (int i = 1; i <= 4; ++i)
            QVERIFY(dir_->addEntry("alice", {i, "u" + std::to_string(i), "p", ""}));
        auto w = open("alice");
        book::EntryList* list = w->主界面_超级列表框;
        QCOMPARE(list->firstSelectedRow(), -1);
        clickRow(list, 3);
        clickRow(list, 1, Qt::ControlModifier);
        clickRow(list, 2, Qt::ControlModifier);
        QCOMPARE(list->firstSelectedRow(), 1);
        QCOMPARE(list->selectedRowIndexes(), (QList<int>{1, 2, 3}));
        QVERIFY(list->isRowSelected(3) && !list->isRowSelected(0));
        // With four rows (0..3), row 4, row -1 and column 4 are all out of range and give an empty
        // QString.
        QCOMPARE(list->cellText(4, 1), QString());
        QCOMPARE(list->cellText(-1, 1), QString());
        QCOMPARE(list->cellText(0, 4), QString());
    }

    // The filter goes on all seven controls before the call. Entering and leaving panel state must
    // each flip them in exactly the listed order.
    void panelStateDisablesInItsOrder()
    {
        auto w = open("alice");
        EnableOrder order;
        const QList<QWidget*> seven{w->主界面_超级列表框, w->主界面_添加按钮,   w->主界面_删除按钮, w->主界面_全部删除按钮,
                                    w->主界面_返回按钮,   w->主界面_更改口令, w->主界面_更改内容};
        const QStringList expected{"主界面_超级列表框", "主界面_添加按钮", "主界面_删除按钮", "主界面_全部删除按钮",
                                   "主界面_返回按钮", "主界面_更改口令", "主界面_更改内容"};
        for (QWidget* c : seven)
            c->installEventFilter(&order);
        w->enterPanelState(w->主界面_添加图片框, w->主界面_添加用户编辑框);
        QVERIFY(w->主界面_添加图片框->isVisible());
        QVERIFY(w->inPanelState());
        QCOMPARE(order.names, expected);
        // The status bar stays enabled in panel state, so its click still works there.
        QVERIFY(w->状态条1->isEnabled());
        order.names.clear();
        w->leavePanelState(w->主界面_添加图片框);
        QVERIFY(!w->主界面_添加图片框->isVisible());
        QVERIFY(!w->inPanelState());
        QCOMPARE(order.names, expected);
        for (QWidget* c : seven)
            QVERIFY(c->isEnabled());
    }

    void statusBarOpensTheInvitationPage_data()
    {
        QTest::addColumn<bool>("panelShown");
        QTest::newRow("list state") << false;
        QTest::newRow("panel state") << true;
    }

    // A handler registered for the file scheme routes file URLs from QDesktopServices to the
    // catcher. A right click opens nothing, and a left click opens the guide page without any
    // message box. The panel row shows the same holds in panel state.
    void statusBarOpensTheInvitationPage()
    {
        QFETCH(bool, panelShown);
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        testsupport::MessageBoxes boxes;
        auto w = open("alice");
        if (panelShown)
            w->openAddPanel();
        QTest::mouseClick(w->状态条1, Qt::RightButton, {}, QPoint(30, 10));
        QCOMPARE(catcher.urls.size(), 0);
        QTest::mouseClick(w->状态条1, Qt::LeftButton, {}, QPoint(30, 10));
        // Unregistered before the comparisons, so a failing check does not leave the catcher
        // registered for later tests.
        QDesktopServices::unsetUrlHandler("file");
        // The user guide, a page on this computer.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(book::guidePagePath())});
        QVERIFY(book::guidePagePath().endsWith(QStringLiteral("/guide/index.html")));
        QCOMPARE(boxes.texts(), QStringList{});
    }

    // With no browser to start (the offscreen platform opens nothing), the user is told where the
    // page is, and the window goes on.
    void statusBarWithoutBrowserNamesThePage()
    {
        // No URL handler is registered here, so the request reaches the platform. Only the message
        // naming the page may appear.
        testsupport::MessageBoxes boxes;
        auto w = open("alice");
        QTest::mouseClick(w->状态条1, Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(boxes.texts(), QStringList{book::guideUnopenedText(book::guidePagePath())});
        QVERIFY(boxes.texts().first().contains(QStringLiteral("index.html")));
        QVERIFY(w->isVisible());
    }

    // The build puts the guide beside the program, with what a user must know about protection.
    void theGuideIsBuiltBesideTheProgram()
    {
        // VORBEL_BUILD_DIR locates the built guide. QVERIFY2 prints the path if the file cannot be
        // opened.
        QFile page(qEnvironmentVariable("VORBEL_BUILD_DIR") + QStringLiteral("/guide/index.html"));
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        const QString text = QString::fromUtf8(page.readAll());
        for (const QString& part : {QStringLiteral("vorbel-cli"), QStringLiteral("management.mdb"), QStringLiteral("0700"),
                                    QStringLiteral("受保护的账本"), QStringLiteral("vorbel-cli protect")})
            QVERIFY2(text.contains(part), qPrintable(part));
    }

    // The bar follows a resize: 600 - 20 = 580 for its top, and it spans the full 800.
    void statusBarStaysDockedAtTheBottom()
    {
        auto w = open("alice");
        w->resize(800, 600);
        QCOMPARE(w->状态条1->geometry(), QRect(0, 580, 800, 20));
    }

    void returnHandsBackToTheLoginWindow()
    {
        auto w = open("alice");
        // Ownership moves to a QPointer because the window deletes itself later. Keeping the
        // unique_ptr would delete it a second time.
        QPointer<book::MainWindow> guard(w.release());
        QTest::mouseClick(guard->主界面_返回按钮, Qt::LeftButton);
        QVERIFY(guard);  // goes only once the handler has returned
        QVERIFY(!guard->主界面_外部数据库.isOpen());
        QVERIFY(!guard->isVisible());
        QCOMPARE(login_.comeBacks, 1);
        // Running the deferred deletions destroys the window, which the QPointer then shows as
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        // Returning to the login window must record no program exit.
        QCOMPARE(exits(), QList<int>{});
    }

    // Four ways to ask for closing: the close box, Esc in the list, Esc in a panel's edit box
    // after typing, and Esc sent to a side button.
    void closeRequestEndsTheProgram_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close box") << "close";
        QTest::newRow("Esc in the list") << "list";
        QTest::newRow("Esc in a panel's box") << "panel";
        QTest::newRow("Esc on a side button") << "button";
    }

    void closeRequestEndsTheProgram()
    {
        QFETCH(QString, how);
        auto w = open("alice");
        if (how == "close") {
            w->close();
        } else if (how == "list") {
            w->主界面_超级列表框->setFocus();
            QTest::keyClick(w->主界面_超级列表框, Qt::Key_Escape);
        } else if (how == "panel") {
            w->openAddPanel();
            QTest::keyClicks(w->主界面_添加用户编辑框, "abc");
            QTest::keyClick(w->主界面_添加用户编辑框, Qt::Key_Escape);
        } else {
            QTest::keyClick(w->主界面_删除按钮, Qt::Key_Escape);
        }
        // Each way records exactly one exit, with code 0, and never hands back to the login
        // window.
        QCOMPARE(exits(), QList<int>{0});
        QCOMPARE(login_.comeBacks, 0);
        // Ending the program closes no connection.
        QVERIFY(w->主界面_外部数据库.isOpen());
    }
};

// Declares the Q_OBJECT helper classes in this file, which is why the generated moc file is
// included below.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
