// SPDX-License-Identifier: GPL-3.0-or-later
// The layout timers and the size rule on a small stand-in of the main window.
#include "tests/support/change_counter.h"
#include "book/layout_timers.h"

#include <QtTest>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QWindow>

using namespace book;

namespace {

using testsupport::ChangeCounter;

// A small window built like the main window: a four-column list at 8,8, six side buttons at x 347
// and three hidden 300 x 180 panels, all driven by one LayoutTimers object.
struct StandIn {
    QWidget window;
    QTreeWidget* list = new QTreeWidget(&window);
    std::array<QPushButton*, SideButtonCount> buttons{};
    std::array<QWidget*, PanelCount> panels{};
    LayoutTimers* timers = nullptr;

    explicit StandIn(bool running = true, QTimer* t1 = nullptr, QTimer* t2 = nullptr)
    {
        window.resize(707, 449);
        list->setGeometry(8, 8, 320, 270);
        list->setColumnCount(4);
        // Lets sections shrink to zero width, as column 0 and the narrow-list case need; the
        // header's default minimum would stop them.
        list->header()->setMinimumSectionSize(0);
        list->setColumnWidth(0, 0);
        list->setColumnWidth(1, 120);
        list->setColumnWidth(2, 120);
        list->setColumnWidth(3, 227);
        const int tops[] = {25, 117, 163, 252, 71, 208};
        for (int i = 0; i < SideButtonCount; ++i)
            buttons[i] = new QPushButton(&window), buttons[i]->setGeometry(347, tops[i], 50, 35);
        // None of these starting positions is centred, so a tick that centres the panels shows up
        // as a move.
        const QPoint at[] = {{13, 62}, {-16, 136}, {48, 80}};
        for (int i = 0; i < PanelCount; ++i) {
            panels[i] = new QWidget(&window);
            panels[i]->setGeometry(QRect(at[i], QSize(300, 180)));
            panels[i]->hide();
        }
        LayoutControls c;
        c.window = &window;
        c.list = list;
        std::copy(buttons.begin(), buttons.end(), c.buttons.begin());
        c.panels = panels;
        // Null timers let LayoutTimers make its own, which timersAreNamedAndRunEveryTenMs finds
        // under the window by name; given timers are used as they are.
        c.columnTimer = t1;
        c.layoutTimer = t2;
        timers = new LayoutTimers(c);
        // Stored here and acted on in show(), because showing the window starts both timers.
        manual = !running;
    }
    bool manual = false;
    // Shows the window; with `running` false the test ticks by hand.
    void show()
    {
        window.show();
        // In manual mode the timers are stopped after show, so only tick() moves the layout.
        if (manual) {
            timers->columnTimer()->stop();
            timers->layoutTimer()->stop();
        }
    }
    // Column tick first, then layout tick, so the columns see the list width the previous tick
    // left.
    void tick()
    {
        timers->columnTick();
        timers->layoutTick();
    }
};

}  // namespace

class TestLayoutTimers : public QObject {
    Q_OBJECT
private slots:
    void timersAreNamedAndRunEveryTenMs();
    void drivesTheWindowsOwnTimers();
    void listSettlesThenNothingMoves();
    void runningTimersSettleTheLayout();
    void shownPanelStaysCentred();
    void columnsFollowListAndDraggedColumnIsPutBack();
    void cursorSampleFromFrameLeft();
    void sizeRule_data();
    void sizeRule();
    void sizeRuleAsksAgainWhenRefused();
    void sizeRuleLeavesMinimisedWindowAlone();
};

void TestLayoutTimers::timersAreNamedAndRunEveryTenMs()
{
    StandIn s;
    auto* t1 = s.window.findChild<QTimer*>(QStringLiteral("时钟1"));
    auto* t2 = s.window.findChild<QTimer*>(QStringLiteral("测定位置"));
    QVERIFY(t1 && t2);
    // The window opens in its initial layout; the ticks start once it shows.
    QVERIFY(!t1->isActive() && !t2->isActive());
    s.show();
    QVERIFY(t1->isActive() && t2->isActive());
    QCOMPARE(t1->interval(), 10);
    QCOMPARE(t2->interval(), 10);
}

void TestLayoutTimers::drivesTheWindowsOwnTimers()
{
    QTimer t1, t2;
    StandIn s(true, &t1, &t2);
    // The given timers are the ones the timers object reports and starts.
    QCOMPARE(s.timers->columnTimer(), &t1);
    s.show();
    QVERIFY(t1.isActive() && t2.isActive());
    QCOMPARE(t2.interval(), 10);
    // A 705-wide client settles the list at 618, the fixed point the rules test finds.
    s.window.resize(705, 465);
    QTRY_COMPARE(s.list->width(), 618);
}

void TestLayoutTimers::listSettlesThenNothingMoves()
{
    StandIn s(false);
    s.window.resize(705, 465);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    // The same sequence as the rules test, now written to real widgets one manual tick at a time.
    const QList<int> expected{474, 549, 585, 603, 611, 615, 617, 618};
    QList<int> widths;
    for (int i = 0; i < expected.size(); ++i) {
        s.tick();
        widths << s.list->width();
    }
    QCOMPARE(widths, expected);
    // 465 × 0.9 truncated to 418, and the list keeps its 8,8 corner.
    QCOMPARE(s.list->height(), 418);
    QCOMPARE(s.list->pos(), QPoint(8, 8));
    for (QPushButton* b : s.buttons)
        QCOMPARE(b->x(), 641);
    // Buttons move only sideways: the password button keeps its top and its 50 x 35 size.
    QCOMPARE(s.buttons[PasswordButton]->y(), 208);
    QCOMPARE(s.buttons[PasswordButton]->size(), QSize(50, 35));
    QCOMPARE(s.timers->clientHeightText(), QStringLiteral("465"));
    QCOMPARE(s.timers->clientWidthText(), QStringLiteral("705"));

    // The columns follow the list one tick later.
    s.tick();
    // 618 / 3 = 206 and 206 × 1.4 = 288.4, giving 288.
    QCOMPARE(s.list->header()->sectionSize(3), 288);

    // At rest a tick writes nothing: no widget moves or resizes, no column or text changes, so
    // the layout timer stops after it.
    ChangeCounter counter;
    for (QWidget* w : s.window.findChildren<QWidget*>())
        w->installEventFilter(&counter);
    QSignalSpy sections(s.list->header(), &QHeaderView::sectionResized);
    for (int i = 0; i < 5; ++i) {
        // The timer is restarted before each tick, so the test sees the tick itself stop it once
        // nothing changed.
        s.timers->layoutTimer()->start();
        s.tick();
        QVERIFY(!s.timers->layoutTimer()->isActive());
    }
    QCOMPARE(counter.changes, 0);
    QCOMPARE(sections.size(), 0);
    QCOMPARE(s.timers->clientWidthText(), QStringLiteral("705"));
}

void TestLayoutTimers::runningTimersSettleTheLayout()
{
    StandIn s;
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    s.window.resize(900, 600);
    LayoutInput in;
    in.clientWidth = 900;
    in.clientHeight = 600;
    in.listWidth = 320;
    in.buttonWidths.fill(50);
    in.widthText = QStringLiteral("900");
    in.heightText = QStringLiteral("600");
    // The expected rest comes from iterating the pure rule twenty times from 320, then one more
    // call for the button positions.
    for (int i = 0; i < 20; ++i)
        in.listWidth = book::layoutTick(in).listSize.width();
    const LayoutOutput rest = book::layoutTick(in);
    // 600 × 0.9 = 540.
    QTRY_COMPARE(s.list->size(), QSize(in.listWidth, 540));
    QTRY_COMPARE(s.buttons[AddButton]->x(), rest.buttonLefts[AddButton]);
    QTRY_COMPARE(s.list->header()->sectionSize(3), columnWidths(in.listWidth).noteWidth);
}

void TestLayoutTimers::shownPanelStaysCentred()
{
    StandIn s(false);
    s.panels[ChangePanel]->show();
    s.show();
    // Hidden panels are centred as well as the shown one: 707 x 449 gives 203, 134 and 557 x 410
    // gives 128, 115.
    for (QSize size : {QSize(707, 449), QSize(1000, 700), QSize(557, 410)}) {
        s.window.resize(size);
        s.tick();
        for (QWidget* p : s.panels)
            QCOMPARE(p->pos(), QPoint((size.width() - 300) / 2, (size.height() - 180) / 2));
    }
}

void TestLayoutTimers::columnsFollowListAndDraggedColumnIsPutBack()
{
    StandIn s(false);
    // Before any layout tick the list is 320 wide, so the columns come out 84, 84 and 148, with
    // column 0 at 0.
    s.timers->columnTick();
    QHeaderView* h = s.list->header();
    QCOMPARE(h->sectionSize(0), 0);
    QCOMPARE(h->sectionSize(1), 84);
    QCOMPARE(h->sectionSize(2), 84);
    QCOMPARE(h->sectionSize(3), 148);
    QCOMPARE(s.timers->shortColumnWidth(), 84);

    // Both a widened and a shrunk column are put back on the next column tick.
    h->resizeSection(1, 200);  // as a drag of the header divider leaves it
    h->resizeSection(3, 20);
    s.timers->columnTick();
    QCOMPARE(h->sectionSize(1), 84);
    QCOMPARE(h->sectionSize(3), 148);

    // A 3-wide list gives a unit of 1: short columns 0, note column 1.
    s.list->resize(3, 270);
    s.timers->columnTick();
    QCOMPARE(h->sectionSize(1), 0);
    QCOMPARE(h->sectionSize(2), 0);
    QCOMPARE(h->sectionSize(3), 1);
    QCOMPARE(h->sectionSize(0), 0);
}

void TestLayoutTimers::cursorSampleFromFrameLeft()
{
    StandIn s(false);
    s.window.move(300, 100);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QCursor::setPos(100, 150);
    s.timers->takeCursorSample();
    // The expected text is built from the real frame left, since the platform may place the frame
    // elsewhere than asked.
    QCOMPARE(s.timers->cursorSample(), QStringLiteral("%1").arg(100 - s.window.frameGeometry().x() - 8));
    // With the frame at x 300, 100 - 300 - 8 gives -208.
    if (s.window.frameGeometry().x() == 300)
        QCOMPARE(s.timers->cursorSample(), QStringLiteral("-208"));

    // While a pop-up menu is up the column tick keeps the sample moving with the cursor.
    QMenu menu;
    menu.addAction(QStringLiteral("x"));
    menu.popup(QPoint(500, 500));
    // With a popup active, a column tick alone takes a new sample: frame x + 58 - 8 gives 50.
    QTRY_VERIFY(QApplication::activePopupWidget());
    QCursor::setPos(s.window.frameGeometry().x() + 58, 150);
    s.timers->columnTick();
    QCOMPARE(s.timers->cursorSample(), QStringLiteral("50"));
    menu.hide();
}

void TestLayoutTimers::sizeRule_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("result");
    QTest::newRow("549 x 361 kept") << QSize(549, 361) << QSize(549, 361);
    QTest::newRow("548 x 600") << QSize(548, 600) << QSize(557, 410);
    QTest::newRow("600 x 360") << QSize(600, 360) << QSize(557, 410);
    QTest::newRow("548 x 700") << QSize(548, 700) << QSize(557, 410);
    QTest::newRow("1000 x 800 kept") << QSize(1000, 800) << QSize(1000, 800);
}

void TestLayoutTimers::sizeRule()
{
    QFETCH(QSize, asked);
    QFETCH(QSize, result);
    StandIn s(false);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    // The limits are on the outer frame, which is larger than the client area.
    const QSize margins = s.window.frameGeometry().size() - s.window.size();
    QVERIFY(!margins.isEmpty());
    ChangeCounter counter;
    s.window.installEventFilter(&counter);
    // Asking for the frame size less the margins makes the requested frame exactly the row's size.
    s.window.resize(asked - margins);
    QTRY_COMPARE(s.window.frameGeometry().size(), result);
    QTest::qWait(50);
    QCOMPARE(s.window.frameGeometry().size(), result);
    QCOMPARE(s.window.size(), result - margins);
    QVERIFY2(counter.changes <= 3, qPrintable(QString::number(counter.changes)));  // no resize loop
}

void TestLayoutTimers::sizeRuleAsksAgainWhenRefused()
{
    // A window manager that refuses the size while the user drags the frame, and is silent once
    // the drag ends, leaves a too small window and no further size event.
    struct Silence : QObject {
        // Swallows every Resize event sent to the widget, so nothing below can react to one.
        bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Resize; }
    } silence;
    StandIn s;
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    const QSize margins = s.window.frameGeometry().size() - s.window.size();
    s.window.installEventFilter(&silence);
    // Resizing the native window directly sets a 420 x 300 frame, under the limit, with no resize
    // event reaching the widget.
    s.window.windowHandle()->resize(QSize(420, 300) - margins);
    QCOMPARE(s.window.windowHandle()->frameGeometry().size(), QSize(420, 300));
    // The frame still snaps to 557 x 410 although the widget saw no resize event.
    QTRY_COMPARE(s.window.windowHandle()->frameGeometry().size(), QSize(557, 410));
    s.window.removeEventFilter(&silence);
    // Once resize events reach the widget again, its client size catches up.
    QTRY_COMPARE(s.window.size(), QSize(557, 410) - margins);
}

void TestLayoutTimers::sizeRuleLeavesMinimisedWindowAlone()
{
    StandIn s(false);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    s.window.setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(s.window.isMinimized());
    // 160 x 28 is a size the rule would snap, yet the minimised window keeps it.
    s.window.resize(160, 28);
    QTest::qWait(20);
    QCOMPARE(s.window.size(), QSize(160, 28));
}

QTEST_MAIN(TestLayoutTimers)
#include "tst_layout_timers.moc"
