// SPDX-License-Identifier: GPL-3.0-or-later
// Layout timers, size rule and copying on the real main window.
#include "tests/support/change_counter.h"
#include "book/copying.h"
#include "book/layout_timers.h"
#include "book_fixture.h"
#include "tests/support/message_boxes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>

using namespace booktest;

namespace {

// init puts this text on the clipboard, so a key or menu action that copies nothing leaves it in
// place for the tests to compare against.
const QString kUntouched = QStringLiteral("untouched");

using MoveCounter = testsupport::ChangeCounter;

// The list width the layout comes to rest at for a client area this wide, from a list this wide.
int restingListWidth(int clientWidth, int from = 320)
{
    book::LayoutInput in;
    in.clientWidth = clientWidth;
    in.listWidth = from;
    in.buttonWidths.fill(50);
    in.widthText = book::numberText(clientWidth);
    // Fifty ticks, each fed the list width the previous one produced, reach the fixed point; from
    // 320 with a client 705 wide the rules test shows 474, 549, 585 and so on, resting at 618
    // within eight ticks.
    for (int i = 0; i < 50; ++i)
        in.listWidth = book::layoutTick(in).listSize.width();
    return in.listWidth;
}

QString clipboardText() { return QGuiApplication::clipboard()->text(); }

// Everything the two timers place, to compare one moment of the layout with another.
struct LayoutShot {
    QSize list;
    // Widths of header sections 0 to 3, and the x of each side button in the order shoot lists
    // them.
    QList<int> columns, buttonLefts;
    QList<QPoint> panels;
    // The client size texts the layout timers last recorded.
    QString width, height;
    // Member-wise comparison, so QCOMPARE can check a whole shot at once; toString below gives the
    // message on a mismatch.
    bool operator==(const LayoutShot&) const = default;
};

LayoutShot shoot(book::MainWindow& w)
{
    LayoutShot s;
    s.list = w.主界面_超级列表框->size();
    for (int c = 0; c < 4; ++c)
        s.columns << w.主界面_超级列表框->header()->sectionSize(c);
    for (QWidget* b : {w.主界面_添加按钮, w.主界面_更改内容, w.主界面_删除按钮, w.主界面_全部删除按钮, w.主界面_更改口令,
                       w.主界面_返回按钮})
        s.buttonLefts << b->x();
    for (QWidget* p : {w.主界面_添加图片框, w.主界面_更改图片框, w.主界面_更改口令图片框1})
        s.panels << p->pos();
    const auto* timers = w.findChild<book::LayoutTimers*>();
    s.width = timers->clientWidthText();
    s.height = timers->clientHeightText();
    return s;
}

// What QCOMPARE prints for a shot that differs (found by argument-dependent lookup).
char* toString(const LayoutShot& s)
{
    QString text;
    QDebug(&text) << s.list << s.columns << s.buttonLefts << s.panels << s.width << s.height;
    // QTest frees the returned buffer with delete[], so it must come from qstrdup rather than
    // point into the temporary QString.
    return qstrdup(text.toUtf8().constData());
}

// The layout as the window's first paint shows it.
struct FirstPaint : QObject {
    book::MainWindow* window;
    std::optional<LayoutShot> shot;
    // The filter is installed at construction, so the object must exist before show() to see the
    // first paint.
    explicit FirstPaint(book::MainWindow* w) : window(w) { w->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Only the window's own paint counts, and only the first: later paints leave the stored
        // shot alone.
        if (watched == window && e->type() == QEvent::Paint && !shot)
            shot = shoot(*window);
        // Returning false lets the paint still reach the window.
        return false;
    }
};

bool timersIdle(book::MainWindow& w)
{
    // Idle means both the column timer and the layout timer have stopped; tests wait for this
    // before changing anything.
    return !w.时钟1->isActive() && !w.测定位置->isActive();
}

}  // namespace

class TestLayoutMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDir> dir_;
    FakeLogin login_;
    std::unique_ptr<book::MainWindow> w_;
    // Both are found among the window's children in init and are valid only while w_ lives.
    book::LayoutTimers* timers_ = nullptr;
    book::EntryCopier* copier_ = nullptr;

    book::EntryList* list() { return w_->主界面_超级列表框; }
    // Size of the frame beyond the client area; the size rule works on the outer frame, so tests
    // add or subtract this.
    QSize frameMargins() { return w_->frameGeometry().size() - w_->size(); }
    // Puts the cursor where it gives the sample `sample`. No tick is awaited: the sample must be
    // current whenever the menu reads it.
    void pointAt(int sample)
    {
        // The sample is the cursor x minus the frame's left edge minus 8, so frame x + 8 + 188
        // reads back as "188"; the sample is worked out from x alone.
        QCursor::setPos(w_->frameGeometry().x() + 8 + sample, w_->frameGeometry().y() + 100);
    }
    void rightClick()
    {
        const QPoint at(30, 30);
        // A synthetic context-menu event sent straight to the viewport, bypassing the window
        // system, unlike realRightClickAnywhereInTheList.
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &e);
        QVERIFY(copier_->menu() && copier_->menu()->isVisible());
    }
    void closeMenu()
    {
        // Guarded because a test may end before any menu was made.
        if (copier_ && copier_->menu())
            copier_->menu()->hide();
    }
    // Keeps the list 320 wide, so its short columns are 84 wide.
    void holdListAt320()
    {
        // Stopping the layout timer keeps it from growing the list back to its resting width,
        // while the column timer still recomputes the columns.
        timers_->layoutTimer()->stop();
        list()->resize(320, 270);
        // 320 / 3 gives a unit of 106, and 106 × 0.8 = 84.8 truncates to 84; the zone samples the
        // copy tests use are chosen for these widths.
        QTRY_COMPARE(timers_->shortColumnWidth(), 84);
    }

private slots:
    void initTestCase() { watchExits(); }

    void init()
    {
        dir_ = std::make_unique<ProgramDir>();
        QVERIFY(dir_->ok());
        // User alice gets three entries; rows 0 and 1 of the list show mail and bank, which the
        // copy and menu tests rely on.
        QVERIFY(dir_->addUser("alice", "pw"));
        QVERIFY(dir_->addEntry("alice", {1, "mail", "m1", "邮箱"}));
        QVERIFY(dir_->addEntry("alice", {2, "bank", "b 2", ""}));
        QVERIFY(dir_->addEntry("alice", {3, "game", "g3", "old"}));
        login_.userName = QStringLiteral("alice");
        w_ = std::make_unique<book::MainWindow>(dir_->path(), login_.link());
        w_->move(300, 100);
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        timers_ = w_->findChild<book::LayoutTimers*>();
        copier_ = w_->findChild<book::EntryCopier*>();
        QVERIFY(timers_ && copier_);
        QGuiApplication::clipboard()->setText(kUntouched);
    }

    void cleanup()
    {
        // The menu is closed first so no popup is left over the next test; destroying the window
        // then takes its timers and copier with it.
        closeMenu();
        w_.reset();
    }

    void timersAreTheWindowsOwn()
    {
        // Exactly one timer of each name lives under the window, and the timers object drives
        // those same two, both every 10 ms.
        QCOMPARE(w_->findChildren<QTimer*>(QStringLiteral("时钟1")).size(), 1);
        QCOMPARE(w_->findChildren<QTimer*>(QStringLiteral("测定位置")).size(), 1);
        QCOMPARE(timers_->columnTimer(), w_->时钟1);
        QCOMPARE(timers_->layoutTimer(), w_->测定位置);
        QCOMPARE(w_->时钟1->interval(), 10);
        QCOMPARE(w_->测定位置->interval(), 10);
    }

    // Left alone the window stops both timers; what they watch wakes them, and they stop again
    // once the layout is at rest.
    void timersSleepWhenIdleAndWakeOnChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("columnTimer");
        QTest::addColumn<bool>("layoutTimer");
        // Each row names a change and the timers it must wake: a move wakes only the column timer,
        // a shown panel only the layout timer.
        QTest::newRow("window resized") << "resize" << true << true;
        QTest::newRow("window moved") << "move" << true << false;
        QTest::newRow("panel shown") << "panel" << false << true;
        QTest::newRow("column dragged") << "drag" << true << false;
        QTest::newRow("copy menu open") << "menu" << true << false;
    }
    void timersSleepWhenIdleAndWakeOnChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, columnTimer);
        QFETCH(bool, layoutTimer);
        // Both timers must be stopped first, so any activity seen below comes from the change.
        QTRY_VERIFY(timersIdle(*w_));
        if (change == QLatin1String("resize"))
            w_->resize(900, 600);
        else if (change == QLatin1String("move"))
            w_->move(w_->pos() + QPoint(40, 0));
        else if (change == QLatin1String("panel"))
            w_->openAddPanel();
        else if (change == QLatin1String("drag"))
            list()->header()->resizeSection(1, 200);
        else
            rightClick();
        QTRY_COMPARE(w_->时钟1->isActive(), columnTimer);
        QTRY_COMPARE(w_->测定位置->isActive(), layoutTimer);
        if (change == QLatin1String("menu")) {
            // The sample follows the cursor while the menu is up.
            pointAt(188);
            QTRY_COMPARE(timers_->cursorSample(), QStringLiteral("188"));
            // The column timer keeps running while the menu is visible.
            QVERIFY(w_->时钟1->isActive());
            closeMenu();
        }
        // Once both timers are idle again, settle must find nothing left to move: the shots before
        // and after it match.
        QTRY_VERIFY(timersIdle(*w_));
        const LayoutShot rest = shoot(*w_);
        timers_->settle();
        QCOMPARE(shoot(*w_), rest);
    }

    // A column dragged after a long idle is back on the first tick that follows.
    void columnDraggedAfterLongIdleIsBackWithinOneTick()
    {
        // Half a second of quiet checks that the timers stay asleep rather than merely pausing.
        QTRY_VERIFY(timersIdle(*w_));
        QTest::qWait(500);
        QVERIFY(timersIdle(*w_));
        const int s = timers_->shortColumnWidth();
        QHeaderView* h = list()->header();
        QSignalSpy ticks(w_->时钟1, &QTimer::timeout);
        // Widening section 2 by 90 must restart the column timer at once.
        h->resizeSection(2, s + 90);
        QVERIFY(w_->时钟1->isActive());
        // A single timeout within a second is enough to put the column back to the short width.
        QVERIFY(ticks.wait(1000));
        QCOMPARE(ticks.size(), 1);
        QCOMPARE(h->sectionSize(2), s);
    }

    // The window is laid out before it is shown: its first paint already shows the layout the
    // timers come to rest at, with a large list too.
    void firstPaintShowsTheSettledLayout_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QSize>("client");
        QTest::newRow("3 entries") << 3 << QSize(707, 449);
        QTest::newRow("2,000 entries") << 2000 << QSize(707, 449);
    }
    void firstPaintShowsTheSettledLayout()
    {
        QFETCH(int, entries);
        QFETCH(QSize, client);
        // The window from init is dropped, entries 4 up to the row count are written straight into
        // the store, and a new window is built; with 3 entries the loop adds nothing.
        w_.reset();
        store::Connection c;
        QVERIFY(c.open(dir_->storePath(), store::kDatabasePassword) && c.begin());
        for (int i = 4; i <= entries; ++i)
            QVERIFY(c.execute(store::sql::entryInsert("alice", std::to_string(i), "user", "pw", "note")).ok);
        QVERIFY(c.commit());
        w_ = std::make_unique<book::MainWindow>(dir_->path(), login_.link());
        timers_ = w_->findChild<book::LayoutTimers*>();
        copier_ = w_->findChild<book::EntryCopier*>();
        QCOMPARE(w_->size(), client);
        QCOMPARE(list()->model()->rowCount(), entries);
        // The filter goes in before show, so the first paint is caught.
        FirstPaint first(w_.get());
        w_->show();
        QTRY_VERIFY(first.shot);
        QTRY_VERIFY(timersIdle(*w_));
        // The first painted layout must equal the one the timers settle on, and the list width the
        // pure rule's fixed point for 707.
        QCOMPARE(shoot(*w_), *first.shot);
        QCOMPARE(list()->width(), restingListWidth(client.width()));
    }

    void settlesAtOpeningThenNothingMoves()
    {
        const int rest = restingListWidth(707);
        // At 707 x 449 the list rests at the fixed-point width and 404 high, since 449 × 0.9 =
        // 404.1 truncates to 404.
        QTRY_COMPARE(list()->size(), QSize(rest, 404));
        QTRY_COMPARE(list()->header()->sectionSize(3), book::columnWidths(rest).noteWidth);
        // Column 0 stays hidden at zero width.
        QCOMPARE(list()->header()->sectionSize(0), 0);
        QCOMPARE(timers_->clientWidthText(), QStringLiteral("707"));
        QCOMPARE(timers_->clientHeightText(), QStringLiteral("449"));
        // A short wait lets any last tick finish before the counters go in.
        QTest::qWait(50);
        MoveCounter counter;
        // The counter is installed on every child widget, so any move or resize during the wait is
        // counted.
        for (QWidget* c : w_->findChildren<QWidget*>())
            c->installEventFilter(&counter);
        QSignalSpy sections(list()->header(), &QHeaderView::sectionResized);
        QTest::qWait(200);  // about twenty ticks of each timer
        QCOMPARE(counter.changes, 0);
        QCOMPARE(sections.size(), 0);
    }

    void resizingMovesListButtonsAndShownPanel()
    {
        QTRY_COMPARE(list()->width(), restingListWidth(707));
        w_->openAddPanel();
        QVERIFY(w_->主界面_添加图片框->isVisible());
        for (QSize client : {QSize(1000, 700), QSize(600, 400)}) {
            // Each resize starts from the list width the previous size left, so the expected rest
            // is iterated from there.
            const int rest = restingListWidth(client.width(), list()->width());
            w_->resize(client);
            // List height is 90% of the client height, truncated: 700 gives 630, 400 gives 360.
            QTRY_COMPARE(list()->size(), QSize(rest, int(client.height() * 0.9)));
            // Buttons sit halfway between the list's right side and the client's right edge, less
            // 20, as the rules test shows with 512.5 - 20 = 492 for a 50-wide button.
            const int buttonLeft = int(rest + (client.width() - rest) / 2.0 - 20);
            for (QPushButton* b : {w_->主界面_添加按钮, w_->主界面_更改内容, w_->主界面_删除按钮,
                                   w_->主界面_全部删除按钮, w_->主界面_更改口令, w_->主界面_返回按钮})
                QTRY_COMPARE(b->x(), buttonLeft);
            // Panels are centred on their 300 x 180 size: at 1000 x 700 that is 350, 260.
            const QPoint centred((client.width() - 300) / 2, (client.height() - 180) / 2);
            QTRY_COMPARE(w_->主界面_添加图片框->pos(), centred);
            // The hidden panels are moved to the same place as the shown one.
            QCOMPARE(w_->主界面_更改图片框->pos(), centred);
            QCOMPARE(w_->主界面_更改口令图片框1->pos(), centred);
            // The status bar spans the full width along the bottom 20 pixels.
            QCOMPARE(w_->状态条1->geometry(), QRect(0, client.height() - 20, client.width(), 20));
        }
        // Only x follows the layout; this button keeps its y of 208.
        QCOMPARE(w_->主界面_更改口令->y(), 208);
    }

    void sizeRule_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("result");
        // 549 x 361 is kept, and a frame one pixel narrower or one pixel lower than that snaps to
        // 557 x 410.
        QTest::newRow("549 x 361 kept") << QSize(549, 361) << QSize(549, 361);
        QTest::newRow("548 x 600") << QSize(548, 600) << QSize(557, 410);
        QTest::newRow("600 x 360") << QSize(600, 360) << QSize(557, 410);
    }

    void sizeRule()
    {
        QFETCH(QSize, frame);
        QFETCH(QSize, result);
        // The rule works on the outer frame; offscreen windows have a small one too.
        QCOMPARE(w_->frameGeometry().size(), QSize(707, 449) + frameMargins());
        // The client is resized to the requested frame less the margins.
        w_->resize(frame - frameMargins());
        QTRY_COMPARE(w_->frameGeometry().size(), result);
        // The wait checks that the rule does not fire again once the frame has the expected size.
        QTest::qWait(30);
        QCOMPARE(w_->frameGeometry().size(), result);
    }

    void draggedColumnIsPutBack()
    {
        const int rest = restingListWidth(707);
        QTRY_COMPARE(list()->width(), rest);
        const int s = book::columnWidths(rest).shortWidth;
        QTRY_COMPARE(timers_->shortColumnWidth(), s);
        QHeaderView* h = list()->header();
        h->resizeSection(2, s + 90);  // where a drag of the divider leaves it
        QTRY_COMPARE(h->sectionSize(2), s);
        // Putting section 2 back must not reveal column 0.
        QCOMPARE(h->sectionSize(0), 0);
    }

    void zones_data()
    {
        QTest::addColumn<int>("sample");
        QTest::addColumn<QString>("caption");
        // Samples are taken with the list held 320 wide; the first action's caption shows the zone
        // hit, 104 and 105 mark where the second zone starts, and -208 lies left of the window
        // frame.
        QTest::newRow("50") << 50 << "复制帐号";
        QTest::newRow("104") << 104 << "复制";
        QTest::newRow("105") << 105 << "复制口令";
        QTest::newRow("188") << 188 << "复制";
        QTest::newRow("200") << 200 << "复制备注";
        QTest::newRow("340") << 340 << "复制";
        QTest::newRow("-208") << -208 << "复制";
    }

    void zones()
    {
        QFETCH(int, sample);
        holdListAt320();
        clickRow(list(), 0);
        pointAt(sample);
        rightClick();
        QTEST(copier_->menu()->actions().at(0)->text(), "caption");
    }

    void captionKeptUntilNextZoneHit()
    {
        holdListAt320();
        clickRow(list(), 0);
        pointAt(105);
        rightClick();
        // A sample outside every zone leaves the caption set by the last zone hit, here the one
        // for 105.
        closeMenu();
        pointAt(340);
        rightClick();
        QCOMPARE(copier_->menu()->actions().at(0)->text(), QStringLiteral("复制口令"));
    }

    void realRightClickAnywhereInTheList_data()
    {
        QTest::addColumn<bool>("onHeader");
        QTest::newRow("rows") << false;
        QTest::newRow("column header") << true;
    }

    void realRightClickAnywhereInTheList()
    {
        QFETCH(bool, onHeader);
        holdListAt320();
        clickRow(list(), 0);
        pointAt(200);
        // A real right click through the window handle, at a point mapped into window coordinates;
        // y 5 lands inside the header strip.
        QWidget* target = onHeader ? static_cast<QWidget*>(list()->header()) : list()->viewport();
        const QPoint at = target->mapTo(w_.get(), QPoint(30, onHeader ? 5 : 30));
        QTest::mouseClick(w_->windowHandle(), Qt::RightButton, {}, at);
        QTRY_VERIFY(copier_->menu() && copier_->menu()->isVisible());
        QCOMPARE(copier_->menu()->actions().at(0)->text(), QStringLiteral("复制备注"));
        // Enabled because row 0 is selected.
        QVERIFY(copier_->menu()->actions().at(0)->isEnabled());
    }

    void entriesDisabledWithoutSelectedRow()
    {
        // No row has been selected since init, and -208 lies outside every zone.
        pointAt(-208);
        rightClick();
        QStringList captions;
        for (QAction* a : copier_->menu()->actions()) {
            captions << a->text();
            QVERIFY(!a->isEnabled());
        }
        // Without a zone the first caption is the plain one, and the change and delete entries
        // follow it.
        QCOMPARE(captions, (QStringList{"复制", "更改内容", "删除内容"}));
    }

    void copyTakesTheSampleWhenChosen()
    {
        holdListAt320();
        // Selecting row 2 and then Ctrl-adding row 1 makes row 1, bank, the first selected row
        // although it was clicked second.
        clickRow(list(), 2);
        clickRow(list(), 1, Qt::ControlModifier);  // first selected row is 1
        pointAt(50);
        rightClick();
        QMenu* menu = copier_->menu();
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("复制帐号"));
        pointAt(150);  // the cursor travels over the menu into the password zone
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(0)).center());
        // The clipboard gets bank's "b 2", the value for the password zone at 150, not the account
        // value the caption at 50 named: the zone is read when the action runs.
        QTRY_COMPARE(clipboardText(), QStringLiteral("b 2"));

        pointAt(50);
        rightClick();
        pointAt(-208);
        copier_->menu()->actions().at(0)->trigger();
        QCOMPARE(clipboardText(), QStringLiteral("b 2"));  // no zone: nothing copied
    }

    void menuStartsChangeAndDelete()
    {
        testsupport::MessageBoxes boxes;
        clickRow(list(), 0);
        rightClick();
        // Answer 1 is given to the delete question, and all three rows remain afterwards.
        boxes.queue(1);
        copier_->menu()->actions().at(2)->trigger();
        QTRY_COMPARE(boxes.texts(), QStringList{"你确定删除？"});
        QCOMPARE(list()->rowCount(), 3);
        rightClick();
        // Answer 0 lets the change go ahead: the change panel opens with row 0's name in its first
        // edit box.
        boxes.queue(0);
        copier_->menu()->actions().at(1)->trigger();
        QTRY_VERIFY(w_->主界面_更改图片框->isVisible());
        QCOMPARE(boxes.texts(), (QStringList{"你确定删除？", "你确定更改？"}));
        QCOMPARE(w_->主界面_更改用户编辑框1->text(), QStringLiteral("mail"));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("copies");
        // Copying wants Control with C or Insert and no Shift modifier; Shift pressed as a key
        // while Control is held still copies, Control alone does not.
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << true;
        QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << ctrl << true;
        QTest::newRow("Ctrl+Shift+C") << int(Qt::Key_C) << (ctrl | shift) << false;
        QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << ctrl << false;
        QTest::newRow("Shift while Ctrl held") << int(Qt::Key_Shift) << ctrl << true;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, copies);
        // Rows 0 and 1 are selected and come out in that order, one per CRLF-ended line with
        // fields joined by spaces.
        clickRow(list(), 0);
        clickRow(list(), 1, Qt::ControlModifier);
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Two rows, the second with an empty note: the space before its line break stays.
        QCOMPARE(clipboardText(), copies ? QStringLiteral("mail m1 邮箱\r\nbank b 2 \r\n") : kUntouched);
        // The window must still be shown after the key.
        QVERIFY(w_->isVisible());
    }

    void ctrlCWithoutSelectedRowGivesEmptyText()
    {
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
        // With nothing selected the copy still runs and replaces the clipboard text with an empty
        // one.
        QCOMPARE(clipboardText(), QString());
    }
};

QTEST_MAIN(TestLayoutMainWindow)
#include "tst_layout_main_window.moc"
