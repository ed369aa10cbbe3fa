// SPDX-License-Identifier: GPL-3.0-or-later
// The right-click menu and the copy keys on a small stand-in of the entry list.
#include "book/copying.h"

#include <QtTest>
#include <QClipboard>
#include <QMimeData>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

using namespace book;

namespace {

// Clipboard text put in place before every test row by init(). A clipboard that still reads this
// afterwards shows that nothing was copied, which is different from an empty copy.
const QString kUntouched = QStringLiteral("untouched");

// StandIn builds a shown window holding a four-column QTreeWidget with three rows, and hands the
// list to an EntryCopier. The copier's hooks all point back into StandIn: the fixed short column
// width, the sample field, and the change and delete counters. A test drives the copier only
// through the list, the sample and the counters.
struct StandIn {
    QWidget window;
    QTreeWidget* list = new QTreeWidget(&window);
    QString sample;  // the cursor sample the copier is given
    EntryCopier* copier = nullptr;
    int changes = 0;
    int deletes = 0;

    StandIn()
    {
        window.resize(707, 449);
        // The list is 320 wide, and shortColumnWidth answers 84. These are the same numbers
        // TestCopyingRules::zones_data passes to copyZone, so the sample strings used here fall
        // into the zones listed there (50 → 1, 105 → 2, 200 → 3, 104 → none).
        list->setGeometry(8, 8, 320, 270);
        list->setColumnCount(4);
        // ExtendedSelection lets select() and Ctrl clicks hold several rows at once, which the
        // row-copy keys and the "first selected row" cases need.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setRootIsDecorated(false);
        // Row 0 has a space inside its password and a non-ASCII note, and row 1 has an empty note.
        // Both show up in the expected row texts "alice pa ss 邮箱\r\n" and "bob 123 \r\n".
        const QList<QStringList> rows{{"1", "alice", "pa ss", "邮箱"},
                                      {"2", "bob", "123", ""},
                                      {"5", "carol", "c0", "note"}};
        for (const QStringList& r : rows)
            list->addTopLevelItem(new QTreeWidgetItem(r));
        CopyingHooks hooks;
        hooks.shortColumnWidth = [] { return 84; };
        // The lambda reads sample on every call rather than copying it once. A test can therefore
        // change s.sample between the right click and the trigger, and copyCellRereadsSample
        // depends on that.
        hooks.cursorSample = [this] { return sample; };
        hooks.changeEntry = [this] { ++changes; };
        hooks.deleteEntry = [this] { ++deletes; };
        copier = new EntryCopier(list, hooks);
        window.show();
        list->setFocus();
    }
    // The selection is cleared first, so it ends up holding exactly the given rows. The list's
    // current item is left as it was.
    void select(std::initializer_list<int> rows)
    {
        list->clearSelection();
        for (int r : rows)
            list->topLevelItem(r)->setSelected(true);
    }
    // A real right click on the list's rows.
    void rightClick()
    {
        // The event goes straight to the viewport with the Mouse reason. Its global position is
        // mapped from the same local point, so the copier sees a consistent pair of positions.
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 20), list->viewport()->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(list->viewport(), &e);
    }
};

QString clipboardText() { return QGuiApplication::clipboard()->text(); }

}  // namespace

class TestCopying : public QObject {
    Q_OBJECT
private slots:
    // Runs before every data row, so each row starts from kUntouched.
    void init() { QGuiApplication::clipboard()->setText(kUntouched); }
    // A menu left open by one test would still be a visible top-level widget in the next. Hiding
    // every QMenu keeps visibility checks from seeing an old popup.
    void cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(w))
                w->hide();
    }
    void captionFromZone_data();
    void captionFromZone();
    void captionKeptOnNoZone();
    void menuBuiltAfreshBelowRightOfCursor();
    void entriesDisabledWithoutSelection();
    void copyCellRereadsSample_data();
    void copyCellRereadsSample();
    void copyCellByClickingTheMenu();
    void editingEntriesStartTheirActions();
    void keys_data();
    void keys();
    void keysGoOnToTheList();
    void noSelectedRowGivesEmptyText();
    void passwordsAreMarkedForClipboardManagers_data();
    void passwordsAreMarkedForClipboardManagers();
};

// The samples 104, 188 and 340 sit on zone boundaries, and they give the plain caption "复制", the
// same as an empty sample.
void TestCopying::captionFromZone_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("caption");
    QTest::newRow("50") << "50" << "复制帐号";
    QTest::newRow("104") << "104" << "复制";
    QTest::newRow("105") << "105" << "复制口令";
    QTest::newRow("188") << "188" << "复制";
    QTest::newRow("200") << "200" << "复制备注";
    QTest::newRow("340") << "340" << "复制";
    QTest::newRow("empty sample") << "" << "复制";
}

void TestCopying::captionFromZone()
{
    QFETCH(QString, sample);
    StandIn s;
    s.select({0});
    s.sample = sample;
    s.rightClick();
    QTEST(s.copier->copyEntry()->text(), "caption");
}

// -208 lies in no zone. The second right click therefore keeps the caption chosen by the first,
// and the first action of the freshly built menu carries it as well.
void TestCopying::captionKeptOnNoZone()
{
    StandIn s;
    s.sample = QStringLiteral("105");
    s.rightClick();
    s.sample = QStringLiteral("-208");
    s.rightClick();
    QCOMPARE(s.copier->copyEntry()->text(), QStringLiteral("复制口令"));
    QCOMPARE(s.copier->menu()->actions().first()->text(), QStringLiteral("复制口令"));
}

void TestCopying::menuBuiltAfreshBelowRightOfCursor()
{
    StandIn s;
    s.select({1});
    // With the cursor at (200, 150), the menu is expected at (203, 153), three pixels right of and
    // below the cursor.
    QCursor::setPos(200, 150);
    s.rightClick();
    QPointer<QMenu> first = s.copier->menu();
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->objectName(), QStringLiteral("列表框右击"));
    QCOMPARE(first->pos(), QPoint(203, 153));
    QStringList captions;
    for (QAction* a : first->actions())
        captions << a->text();
    QCOMPARE(captions, (QStringList{"复制", "更改内容", "删除内容"}));
    // A second right click builds a new menu. The QPointer turns null only once the old menu is
    // actually destroyed, so QTRY_VERIFY waits for that deletion.
    first->hide();
    s.rightClick();
    QVERIFY(s.copier->menu() != first.data());
    QTRY_VERIFY(!first);  // the old menu goes
}

// With no row selected, all three actions are disabled. Once row 2 is selected, they are all
// enabled.
void TestCopying::entriesDisabledWithoutSelection()
{
    StandIn s;
    s.rightClick();
    QVERIFY(s.copier->menu()->isVisible());
    for (QAction* a : s.copier->menu()->actions())
        QVERIFY(!a->isEnabled());
    s.copier->menu()->hide();
    s.select({2});
    s.rightClick();
    for (QAction* a : s.copier->menu()->actions())
        QVERIFY(a->isEnabled());
}

// The right click happens with sample 50 (user-name zone). The value re-read at trigger time
// decides what is copied: 150 copies the password "123", 300 copies bob's empty note, and -208
// copies nothing at all.
void TestCopying::copyCellRereadsSample_data()
{
    QTest::addColumn<QString>("sampleWhenChosen");
    QTest::addColumn<QString>("copied");
    QTest::newRow("same zone") << "50" << "bob";
    QTest::newRow("moved to password") << "150" << "123";
    QTest::newRow("moved to an empty note") << "300" << "";
    QTest::newRow("moved out of every zone") << "-208" << kUntouched;
}

void TestCopying::copyCellRereadsSample()
{
    QFETCH(QString, sampleWhenChosen);
    StandIn s;
    s.select({1, 2});  // the first selected row is used
    s.sample = QStringLiteral("50");
    s.rightClick();
    QCOMPARE(s.copier->copyEntry()->text(), QStringLiteral("复制帐号"));
    s.sample = sampleWhenChosen;
    s.copier->copyEntry()->trigger();
    QTEST(clipboardText(), "copied");
}

void TestCopying::copyCellByClickingTheMenu()
{
    StandIn s;
    s.select({0});
    s.sample = QStringLiteral("200");
    s.rightClick();
    QMenu* menu = s.copier->menu();
    QTRY_VERIFY(menu->isVisible());
    // A real mouse click at the centre of the first action's rectangle, so the copy has to come
    // through the menu's own click handling. The menu then closes.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(0)).center());
    QTRY_COMPARE(clipboardText(), QStringLiteral("邮箱"));
    QVERIFY(!menu->isVisible());
}

// The second and third actions only call the changeEntry and deleteEntry hooks. The clipboard
// staying kUntouched shows that neither of them copies.
void TestCopying::editingEntriesStartTheirActions()
{
    StandIn s;
    s.select({0});
    s.rightClick();
    s.copier->menu()->actions().at(1)->trigger();
    QCOMPARE(s.changes, 1);
    QCOMPARE(s.deletes, 0);
    s.rightClick();
    s.copier->menu()->actions().at(2)->trigger();
    QCOMPARE(s.deletes, 1);
    QCOMPARE(clipboardText(), kUntouched);
}

// Ctrl together with Alt still copies, while Ctrl with Shift does not. A Shift key press reported
// with only the Ctrl modifier counts as Ctrl held, so it copies.
void TestCopying::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("copies");
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << true;
    QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << ctrl << true;
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << ctrl << true;
    QTest::newRow("Ctrl+Alt+C") << int(Qt::Key_C) << (ctrl | alt) << true;
    QTest::newRow("Ctrl+Shift+C") << int(Qt::Key_C) << (ctrl | shift) << false;
    QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << ctrl << false;
    QTest::newRow("Shift while Ctrl held") << int(Qt::Key_Shift) << ctrl << true;
    QTest::newRow("C alone") << int(Qt::Key_C) << 0 << false;
}

void TestCopying::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, copies);
    StandIn s;
    s.select({0, 1});
    // The view copies its current cell by itself on the copy key; that must not win.
    s.list->setCurrentItem(s.list->topLevelItem(2), 1, QItemSelectionModel::NoUpdate);
    QTest::keyClick(s.list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Rows 0 and 1 are selected. Each row's three text columns are joined by single spaces and
    // ended by \r\n, and the number column is left out. Row 2, the current item, is absent.
    QCOMPARE(clipboardText(), copies ? QStringLiteral("alice pa ss 邮箱\r\nbob 123 \r\n") : kUntouched);
}

// Ctrl+A copies the selection as it was before the list acts on the key, so only bob's row is
// copied. The key is then passed on, and the list selects every row.
void TestCopying::keysGoOnToTheList()
{
    StandIn s;
    s.select({1});
    QTest::keyClick(s.list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(clipboardText(), QStringLiteral("bob 123 \r\n"));
    QCOMPARE(s.list->selectedItems().size(), 3);  // the list still selected all rows
    // A held key copies again on every repeat.
    QGuiApplication::clipboard()->setText(kUntouched);
    // The last constructor argument marks the event as an auto-repeat. All three rows are copied,
    // because Ctrl+A selected them just before.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"), true);
    QApplication::sendEvent(s.list, &repeat);
    QCOMPARE(clipboardText(), QStringLiteral("alice pa ss 邮箱\r\nbob 123 \r\ncarol c0 note\r\n"));
}

// A current item without any selected row copies an empty string. The clipboard ends up empty
// rather than kUntouched.
void TestCopying::noSelectedRowGivesEmptyText()
{
    StandIn s;
    s.list->setCurrentItem(s.list->topLevelItem(0), 1, QItemSelectionModel::NoUpdate);
    s.list->clearSelection();
    QTest::keyClick(s.list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), QString());
}

// Only a copy of the password zone and a copy of whole rows carry the hint format. Copies of the
// user name or the note do not carry it.
void TestCopying::passwordsAreMarkedForClipboardManagers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<bool>("marked");
    QTest::newRow("copy menu, user name") << "50" << "bob" << false;
    QTest::newRow("copy menu, password") << "150" << "123" << true;
    QTest::newRow("copy menu, note") << "300" << "" << false;
    QTest::newRow("Ctrl+C rows") << "keys" << "bob 123 \r\n" << true;
}

void TestCopying::passwordsAreMarkedForClipboardManagers()
{
    QFETCH(QString, how);
    QFETCH(QString, copied);
    QFETCH(bool, marked);
    StandIn s;
    s.select({1});
    if (how == QLatin1String("keys")) {
        QTest::keyClick(s.list, Qt::Key_C, Qt::ControlModifier);
    } else {
        s.sample = how;
        s.rightClick();
        s.copier->copyEntry()->trigger();
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), copied);
    // The clipboard's MIME data is checked directly, because the hint format is separate from the
    // text that was copied.
    QCOMPARE(data->hasFormat(QStringLiteral("x-kde-passwordManagerHint")), marked);
    if (marked)
        QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
}

QTEST_MAIN(TestCopying)
#include "tst_copying.moc"
