// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/layout_rules.h"

#include <QtTest>

#include <clocale>
#include <cmath>
#include <limits>

using namespace book;

// The pure layout functions are tested without a QApplication, as QTEST_APPLESS_MAIN below sets
// up.
class TestLayoutRules : public QObject {
    Q_OBJECT
private slots:
    void truncation_data();
    void truncation();
    void numberTextMatchesPrintf_data();
    void numberTextMatchesPrintf();
    void numberTextIgnoresLocale();
    void numberOfText_data();
    void numberOfText();
    void columns_data();
    void columns();
    void cursorSampleIsRelativeToFrame();
    void listSettlesOverTicks();
    void buttonsAndPanels();
    void listTakesHeightFromText();
    void sizeRuleCases_data();
    void sizeRuleCases();
};

void TestLayoutRules::truncation_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    // Truncation goes toward zero, NaN gives 0, and values beyond int, infinity included, clamp to
    // the int limits; 84.8 is the short column case, 106 × 0.8.
    QTest::newRow("84.8") << 84.8 << 84;
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("-0.9") << -0.9 << 0;
    QTest::newRow("nan") << std::nan("") << 0;
    QTest::newRow("huge") << 1e20 << std::numeric_limits<int>::max();
    QTest::newRow("-huge") << -1e20 << std::numeric_limits<int>::min();
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << std::numeric_limits<int>::max();
}

void TestLayoutRules::truncation()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(truncated(value), expected);
}

void TestLayoutRules::numberTextMatchesPrintf_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("705") << 705.0 << "705";
    QTest::newRow("-208") << -208.0 << "-208";
    QTest::newRow("zero") << 0.0 << "0";
    // Thirteen significant digits still print as an integer; a fourteenth switches to exponent
    // form, as %.13g does.
    QTest::newRow("13 digits") << 1234567890123.0 << "1234567890123";
    QTest::newRow("14 digits") << 12345678901234.0 << "1.234567890123e+13";
    QTest::newRow("fraction") << 0.5 << "0.5";
    QTest::newRow("third") << 1.0 / 3 << "0.3333333333333";
    QTest::newRow("small") << 1e-5 << "1e-05";
}

void TestLayoutRules::numberTextMatchesPrintf()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(numberText(value), expected);
    char buf[64];
    // Each expected text is also checked against the C library's own %.13g formatting.
    std::snprintf(buf, sizeof buf, "%.13g", value);
    QCOMPARE(numberText(value), QString::fromLatin1(buf));
}

void TestLayoutRules::numberTextIgnoresLocale()
{
    // A desktop locale with a decimal comma must not change the texts the timers compare.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The string setlocale returns may be overwritten by the next call, so it is copied; a null
    // result falls back to "C".
    const QByteArray saved = old ? QByteArray(old) : QByteArray("C");
    // If neither comma locale is installed both calls fail and leave the locale unchanged, so
    // skipping needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        QSKIP("no locale with a decimal comma installed");
    const QString half = numberText(0.5);
    const double back = numberOf(QStringLiteral("2.5"));
    // The locale is restored before either comparison, since a failing QCOMPARE returns from the
    // test at once.
    std::setlocale(LC_NUMERIC, saved.constData());
    QCOMPARE(half, QStringLiteral("0.5"));
    QCOMPARE(back, 2.5);
}

void TestLayoutRules::numberOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("integer") << "705" << 705.0;
    QTest::newRow("negative") << "-208" << -208.0;
    QTest::newRow("plus") << "+5" << 5.0;
    // Only a leading decimal number is read: leading blanks and one sign are allowed, trailing
    // text is ignored, and anything else, including inf, nan, hex and full-width digits, gives 0.
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("number then text") << "12px" << 12.0;
    QTest::newRow("blanks before") << "  7" << 7.0;
    QTest::newRow("fraction") << "3.9" << 3.9;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    // An exponent marker with no digits is left unread, giving 1.
    QTest::newRow("bare exponent") << "1e" << 1.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("two signs") << "--5" << 0.0;
    QTest::newRow("inf") << "inf" << 0.0;
    QTest::newRow("nan") << "nan" << 0.0;
    QTest::newRow("hex") << "0x10" << 0.0;
    QTest::newRow("full-width digits") << "７０５" << 0.0;
    // A 14-digit value written by numberText reads back with its last digit lost: 12345678901234
    // becomes 12345678901230.
    QTest::newRow("14 digits back") << "1.234567890123e+13" << 12345678901230.0;
    // Overflow gives infinity and underflow gives 0.
    QTest::newRow("overflow") << "1e999" << std::numeric_limits<double>::infinity();
    QTest::newRow("underflow") << "1e-999" << 0.0;
}

void TestLayoutRules::numberOfText()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(numberOf(text), expected);
}

void TestLayoutRules::columns_data()
{
    QTest::addColumn<int>("listWidth");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("shortWidth");
    QTest::addColumn<int>("noteWidth");
    // Every row agrees with a unit of width / 3, a short width of 0.8 units and a note width of
    // 1.4 units, each truncated: 320 gives 106, then 84.8 to 84 and 148.4 to 148.
    QTest::newRow("320") << 320 << 106 << 84 << 148;
    QTest::newRow("618") << 618 << 206 << 164 << 288;
    // Below 3 the unit is 0, and at 3 the short width is 0 while the note width is 1.
    QTest::newRow("2") << 2 << 0 << 0 << 0;
    QTest::newRow("3") << 3 << 1 << 0 << 1;
    QTest::newRow("0") << 0 << 0 << 0 << 0;
}

void TestLayoutRules::columns()
{
    QFETCH(int, listWidth);
    const ColumnWidths w = columnWidths(listWidth);
    QTEST(w.unit, "unit");
    QTEST(w.shortWidth, "shortWidth");
    QTEST(w.noteWidth, "noteWidth");
}

void TestLayoutRules::cursorSampleIsRelativeToFrame()
{
    // The sample is cursor x minus frame left minus 8: 100 - 300 - 8 = -208 and 358 - 300 - 8 =
    // 50.
    QCOMPARE(cursorSample(100, 300), QStringLiteral("-208"));
    QCOMPARE(cursorSample(358, 300), QStringLiteral("50"));
}

static LayoutInput input(int clientWidth, int clientHeight, int listWidth)
{
    LayoutInput in;
    in.clientWidth = clientWidth;
    in.clientHeight = clientHeight;
    in.listWidth = listWidth;
    // Every button is 50 wide and every panel 300 x 180 unless a test overrides one.
    in.buttonWidths.fill(50);
    in.panelSizes.fill(QSize(300, 180));
    in.widthText = numberText(clientWidth);
    in.heightText = numberText(clientHeight);
    return in;
}

void TestLayoutRules::listSettlesOverTicks()
{
    // Each tick moves the list part of the way, because the buttons follow last tick's list.
    const QList<int> expected{474, 549, 585, 603, 611, 615, 617, 618, 618, 618};
    int list = 320;
    QList<int> seen;
    for (int i = 0; i < expected.size(); ++i) {
        list = layoutTick(input(705, 465, list)).listSize.width();
        seen << list;
    }
    QCOMPARE(seen, expected);
    // At the resting width 618 each button's left is 618 + (705 - 618) / 2 - 20 = 641.5, truncated
    // to 641.
    const LayoutOutput rest = layoutTick(input(705, 465, 618));
    for (int left : rest.buttonLefts)
        QCOMPARE(left, 641);
}

void TestLayoutRules::buttonsAndPanels()
{
    LayoutInput in = input(705, 465, 320);
    // A wider button moves further left, 0.4 of its width: 50 gives 20 and 60 gives 24.
    in.buttonWidths[PasswordButton] = 60;
    in.panelSizes[ChangePanel] = QSize(301, 181);
    // A panel larger than the client gets negative coordinates; they are not clamped to zero.
    in.panelSizes[PasswordPanel] = QSize(800, 600);
    const LayoutOutput out = layoutTick(in);
    QCOMPARE(out.buttonLefts[AddButton], 492);         // 512.5 - 20
    QCOMPARE(out.buttonLefts[PasswordButton], 488);    // 512.5 - 24
    QCOMPARE(out.panelPositions[AddPanel], QPoint(202, 142));
    QCOMPARE(out.panelPositions[ChangePanel], QPoint(202, 142));  // 202.0, 142.0 truncated
    QCOMPARE(out.panelPositions[PasswordPanel], QPoint(-47, -67)); // -47.5, -67.5 toward zero
}

void TestLayoutRules::listTakesHeightFromText()
{
    // 465 × 0.9 = 418.5 truncates to 418.
    QCOMPARE(layoutTick(input(705, 465, 320)).listSize.height(), 418);
    LayoutInput in = input(705, 465, 320);
    in.heightText = QString();
    in.widthText = QStringLiteral("junk");
    // The width comes from the add button alone; an unreadable height text gives 0.
    QCOMPARE(layoutTick(in).listSize, QSize(474, 0));
}

void TestLayoutRules::sizeRuleCases_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<bool>("snaps");
    // Frames at least 549 x 361 are kept, exactly 557 x 410 included; any frame narrower or lower
    // snaps to 557 x 410.
    QTest::newRow("549 x 361 kept") << QSize(549, 361) << false;
    QTest::newRow("713 x 499 kept") << QSize(713, 499) << false;
    QTest::newRow("548 x 600") << QSize(548, 600) << true;
    QTest::newRow("600 x 360") << QSize(600, 360) << true;
    QTest::newRow("548 x 700") << QSize(548, 700) << true;
    QTest::newRow("minimised-like 160 x 28") << QSize(160, 28) << true;
    QTest::newRow("557 x 410 kept") << QSize(557, 410) << false;
}

void TestLayoutRules::sizeRuleCases()
{
    QFETCH(QSize, frame);
    QFETCH(bool, snaps);
    // An empty optional means the frame is kept as it is.
    const std::optional<QSize> r = sizeRule(frame);
    QCOMPARE(r.has_value(), snaps);
    if (snaps)
        QCOMPARE(*r, QSize(557, 410));
}

QTEST_APPLESS_MAIN(TestLayoutRules)
#include "tst_layout_rules.moc"
