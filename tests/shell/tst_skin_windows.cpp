// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own windows in skin 30: the looks their code fixes stay, and nothing moves.
#include "book/main_window.h"
#include "app/startup.h"
#include "shell/skin.h"
#include "signin/login_window.h"
#include "signin/new_user_window.h"
#include "tests/support/message_boxes.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The build folder is taken from the environment; the test case copies the store it holds.
QString buildDir() { return QString::fromLocal8Bit(qgetenv("VORBEL_BUILD_DIR")); }

// Grabs the widget into an image and scans it row by row, returning at the first pixel exactly
// equal to c. Smoothed text edges do not match, so this passes only if at least one pixel carries
// the full colour.
bool drawsIn(QWidget* w, const QColor& c)
{
    const QImage img = w->grab().toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)) == c)
                return true;
    return false;
}

// Grabs the whole widget on each call; the point is in the widget's own coordinates and must lie
// inside its rect.
QColor pixelAt(QWidget* w, QPoint at) { return QColor(w->grab().toImage().pixel(at)); }

}  // namespace

class TestSkinWindows : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Held as a member, so it stays in place for every test function of the case, not just one.
    testsupport::MessageBoxes boxes_;

private slots:
    void initTestCase()
    {
        // Each test works on a copy in a temporary folder, so the skin files written beside the
        // store (SkinH_EL.dll is checked later) land there and not in the build folder.
        QVERIFY(QFile::copy(buildDir() + QStringLiteral("/management.mdb"), dir_.filePath(QStringLiteral("management.mdb"))));
    }

    void loginWindowKeepsItsLook()
    {
        // The start-up applies skin 30 from the program's own data, before the window is made.
        app::applyProgramSkin(dir_.path());
        signin::LoginWindow login(dir_.path());
        // A non-empty application style sheet shows that the skin was applied.
        QVERIFY(!qApp->styleSheet().isEmpty());
        QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("SkinH_EL.dll"))));
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));

        // Places are relative to each control's parent. The negative x and y of 分组框1 and 图片框1 put
        // them past their parent's left or top edge.
        const struct {
            QWidget* control;
            QRect place;
        } places[] = {
            {login.分组框1, QRect(-2, -1, 350, 231)},      {login.图片框1, QRect(-158, 0, 636, 109)},
            {login.分组框2, QRect(3, 105, 312, 139)},      {login.用户名_透明标签, QRect(3, 25, 64, 32)},
            {login.用户名_编辑框, QRect(78, 28, 140, 26)}, {login.口令_透明标签, QRect(4, 68, 64, 28)},
            {login.口令_编辑框, QRect(78, 70, 140, 26)},   {login.登陆_按钮, QRect(239, 26, 64, 29)},
            {login.按钮1, QRect(239, 69, 64, 29)},
        };
        for (const auto& p : places)
            QCOMPARE(p.control->geometry(), p.place);

        const QColor grey(96, 96, 96);
        for (QLabel* label : {login.用户名_透明标签, login.口令_透明标签}) {
            QCOMPARE(label->palette().color(QPalette::WindowText), grey);
            QCOMPARE(label->font().family(), QStringLiteral("楷体"));
            QCOMPARE(label->font().pixelSize(), 16);
            QVERIFY(drawsIn(label, grey));
        }
        for (QLineEdit* edit : {login.用户名_编辑框, login.口令_编辑框})
            QCOMPARE(pixelAt(edit, QPoint(edit->width() - 4, edit->height() / 2)), QColor(236, 236, 236));
        // The white window: below the link, right of the buttons.
        QCOMPARE(pixelAt(&login, QPoint(login.width() - 3, login.height() - 3)), QColor(Qt::white));
        QCOMPARE(login.删除用户_超级链接框1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }

    void newUserWindowKeepsItsRedLabel()
    {
        shell::applySkin(shell::kProgramSkin, dir_.path());  // when run alone
        // The empty callback keeps the test to the window's look alone.
        signin::NewUserWindow window(dir_.path(), [] {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.标签1->geometry(), QRect(69, 0, 128, 32));
        QCOMPARE(window.标签1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(window.标签1->font().family(), QStringLiteral("微软雅黑"));
        QCOMPARE(window.标签1->font().pixelSize(), 16);
        QVERIFY(drawsIn(window.标签1, QColor(255, 0, 0)));
        QCOMPARE(window.新建用户名_编辑框->geometry(), QRect(79, 40, 153, 26));
    }

    void statusBarKeepsItsYellow()
    {
        shell::applySkin(shell::kProgramSkin, dir_.path());
        QWidget holder;
        // The holder is 707 x 449 and the bar fills its bottom 20 rows, from 429 + 20 = 449.
        holder.resize(707, 449);
        auto* bar = new book::StatusLink(&holder);
        bar->setGeometry(0, 429, 707, 20);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QCOMPARE(bar->geometry(), QRect(0, 429, 707, 20));
        // Samples 6 pixels from the bar's right end at mid-height.
        QCOMPARE(pixelAt(bar, QPoint(bar->width() - 6, bar->height() / 2)), QColor(216, 216, 0));
        QCOMPARE(bar->font().pixelSize(), 12);
    }
};

QTEST_MAIN(TestSkinWindows)
#include "tst_skin_windows.moc"
