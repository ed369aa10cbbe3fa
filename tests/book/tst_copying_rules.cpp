// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/copying_rules.h"
#include "shell/window_layer.h"

#include <QKeyEvent>

#include <QtTest>

using namespace book;

// The copy rules are checked as plain functions of their inputs. QTEST_APPLESS_MAIN runs them
// without a widget application.
class TestCopyingRules : public QObject {
    Q_OBJECT
private slots:
    void zones_data();
    void zones();
    void rowsAsText();
    void keyRule_data();
    void keyRule();
};

// With short width s = 84 and list width L = 320, the zones are as follows. Zone 1 runs from 1 to
// 103 (s + 19), zone 2 from 105 to 187, and zone 3 from 189 to 339. The values s + 20 = 104, 2s +
// 20 = 188 and L + 20 = 340, as well as 0 and -208, fall into zone 0. Zone 0 has an empty caption.
void TestCopyingRules::zones_data()
{
    QTest::addColumn<double>("sample");
    QTest::addColumn<int>("zone");
    QTest::addColumn<QString>("caption");
    // Short columns 84 wide, list 320 wide.
    QTest::newRow("50") << 50.0 << 1 << "复制帐号";
    QTest::newRow("104 = s + 20") << 104.0 << 0 << "";
    QTest::newRow("105") << 105.0 << 2 << "复制口令";
    QTest::newRow("188 = 2s + 20") << 188.0 << 0 << "";
    QTest::newRow("200") << 200.0 << 3 << "复制备注";
    QTest::newRow("340 = L + 20") << 340.0 << 0 << "";
    QTest::newRow("0") << 0.0 << 0 << "";
    QTest::newRow("1") << 1.0 << 1 << "复制帐号";
    QTest::newRow("103") << 103.0 << 1 << "复制帐号";
    QTest::newRow("187") << 187.0 << 2 << "复制口令";
    QTest::newRow("189") << 189.0 << 3 << "复制备注";
    QTest::newRow("339") << 339.0 << 3 << "复制备注";
    QTest::newRow("-208") << -208.0 << 0 << "";
}

void TestCopyingRules::zones()
{
    QFETCH(double, sample);
    QFETCH(int, zone);
    QCOMPARE(copyZone(sample, 84, 320), zone);
    QTEST(copyCaption(zone), "caption");
}

// An empty list gives a null QString. Every row is its fields joined by single spaces and followed
// by \r\n, so bob's empty note leaves "123 " with a trailing space.
void TestCopyingRules::rowsAsText()
{
    QCOMPARE(rowsText({}), QString());
    const QList<RowTexts> rows{{"alice", "p w", "邮箱"}, {"bob", "123", ""}};
    QCOMPARE(rowsText(rows), QStringLiteral("alice p w 邮箱\r\nbob 123 \r\n"));
}

// The expected bits read Ctrl = 1, Shift = 2, Alt = 4 (so Ctrl+Alt = 5 and Ctrl+Shift = 3). A
// pressed modifier key drops its own bit: Key_Control with Ctrl gives 0, and Key_Shift with
// Ctrl|Shift gives 1. Only 1 and 5 copy.
void TestCopyingRules::keyRule_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("copies");
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << 1 << true;
    QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << ctrl << 1 << true;
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << 1 << true;
    QTest::newRow("Ctrl+Alt+C") << int(Qt::Key_C) << (ctrl | alt) << 5 << true;
    QTest::newRow("Ctrl+Shift+C") << int(Qt::Key_C) << (ctrl | shift) << 3 << false;
    QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << ctrl << 0 << false;
    QTest::newRow("Shift while Ctrl held") << int(Qt::Key_Shift) << (ctrl | shift) << 1 << true;
    QTest::newRow("Alt while Ctrl held") << int(Qt::Key_Alt) << (ctrl | alt) << 1 << true;
    QTest::newRow("C alone") << int(Qt::Key_C) << 0 << 0 << false;
    QTest::newRow("Shift+C") << int(Qt::Key_C) << shift << 2 << false;
}

void TestCopyingRules::keyRule()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, bits);
    const QKeyEvent down(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(shell::modifierBits(down), bits);
    QTEST(keyCopiesRows(bits), "copies");
}

QTEST_APPLESS_MAIN(TestCopyingRules)
#include "tst_copying_rules.moc"
