// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer on real widgets: code page 936, typing limit, keys, modal dialogs, ending.
#include "shell/message_box.h"
#include "app/startup.h"
#include "shell/text936.h"
#include "shell/window_layer.h"
#include "store/store.h"
#include "tests/support/message_boxes.h"
#include "tests/support/program_dir.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Counts the close requests it gets.
class Window : public QWidget {
public:
    // Counts calls to closeEvent: escapeIsCloseRequest expects 1 after Escape, and
    // destroyRaisesNoCloseRequest expects 0 after shell::destroyWindow.
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++closeRequests;
        // The event is accepted, so the window really hides; escapeIsCloseRequest checks that it
        // is no longer visible.
        e->accept();
    }
};

}  // namespace

class TestShell : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every other slot, so the substitutions checked in fontsAreSubstituted are
    // already in place.
    void initTestCase() { app::setupFonts(); }

    void codePage936_data();
    void codePage936();
    void typingLimit_data();
    void typingLimit();
    void inputMethodCommitObeysTheLimit();
    void assistiveTechnologyObeysTheLimit_data();
    void assistiveTechnologyObeysTheLimit();
    void insertionIsCut_data();
    void insertionIsCut();
    void spaceRefusedEnterSeen_data();
    void spaceRefusedEnterSeen();
    void modifierBits_data();
    void modifierBits();
    void escapeIsCloseRequest();
    void modalDialogDisablesTheOthers();
    void destroyRaisesNoCloseRequest();
    void fontsAreSubstituted_data();
    void fontsAreSubstituted();
    void fatalDataTypeErrorEndsWithMinusOne();
    void endProgramRunsShutdownThenExitsZero();
    void messageBoxAnswers();
    void shortMessageLeavesRoomForTheCaption();
};

// Each row is checked both ways and by length, so the last row shows that codePage936Length counts
// bytes: one character outside the two-byte range costs four.
void TestShell::codePage936_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ascii") << QStringLiteral("bob_1") << QByteArray("bob_1");
    QTest::newRow("chinese") << QStringLiteral("张三") << QByteArray("\xd5\xc5\xc8\xfd");
    QTest::newRow("full-width punctuation") << QStringLiteral("！：") << QByteArray("\xa3\xa1\xa3\xba");
    QTest::newRow("outside GBK takes four bytes") << QStringLiteral("😀") << QByteArray("\x94\x39\xfc\x36");
}

void TestShell::codePage936()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(shell::toCodePage936(text), bytes);
    QCOMPARE(shell::fromCodePage936(bytes), text);
    QCOMPARE(shell::codePage936Length(text), bytes.size());
}

// The limit is 16 bytes in code page 936. Eight Chinese characters at 2 bytes each make 16, so a
// 9th is refused. 15 ASCII bytes plus 中 would make 17, so 中 is refused, yet p still fits for 16.
// 13 bytes plus a four-byte character make 17, so it is refused. Ten Chinese characters set by the
// program make 20 bytes.
void TestShell::typingLimit_data()
{
    QTest::addColumn<QString>("setByProgram");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("8 Chinese fit, a 9th is refused") << QString() << QStringLiteral("一二三四五六七八九")
                                                     << QStringLiteral("一二三四五六七八");
    QTest::newRow("15 ASCII, then a Chinese refused whole, then ASCII fits")
        << QString() << QStringLiteral("abcdefghijklmno中p") << QStringLiteral("abcdefghijklmnop");
    QTest::newRow("a four-byte character that would cross") << QStringLiteral("abcdefghijklm") << QStringLiteral("😀")
                                                            << QStringLiteral("abcdefghijklm");
    QTest::newRow("program text longer than the limit stays whole, typing refused")
        << QStringLiteral("一二三四五六七八九十") << QStringLiteral("a") << QStringLiteral("一二三四五六七八九十");
}

void TestShell::typingLimit()
{
    QFETCH(QString, setByProgram);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QLineEdit box;
    shell::limitTyping(&box);
    // Text set by the program is not cut, even past the limit; only the user's input is.
    box.setText(setByProgram);
    testsupport::typeText(&box, typed);
    QCOMPARE(box.text(), expected);
}

void TestShell::inputMethodCommitObeysTheLimit()
{
    // Chinese is mostly typed through an input method, which commits whole words.
    QLineEdit box;
    shell::limitTyping(&box);
    box.setText(QStringLiteral("一二三四五六"));
    box.setCursorPosition(6);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("七八九"));
    QApplication::sendEvent(&box, &commit);
    // Six characters take 12 bytes, and the commit would add 6 more. The commit is cut rather than
    // refused whole: 七八 brings the box to exactly 16, and 九 is dropped.
    QCOMPARE(box.text(), QStringLiteral("一二三四五六七八"));
}

void TestShell::assistiveTechnologyObeysTheLimit_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    // A screen reader's text is taken whole or not at all, as Qt's accessible box does.
    const QString huge = QString(60007, QChar(u'密'));
    for (const char* way : {"insert", "replace", "set text"})
        QTest::newRow(qPrintable(QStringLiteral("%1, far too long").arg(way))) << way << "ab" << huge << "ab";
    // 17 bytes once done.
    QTest::newRow("insert, one byte over") << "insert" << "一二三四五六七" << "八a" << "一二三四五六七";
    QTest::newRow("replace, one byte over") << "replace" << "一二三四五六七" << "八八a" << "一二三四五六七";
    QTest::newRow("set text, one byte over") << "set text" << "" << "一二三四五六七八a" << "";
    QTest::newRow("insert that fits") << "insert" << "一二三四五六七" << "八" << "一二三四五六七八";
    QTest::newRow("replace that fits") << "replace" << "一二三四五六七八" << "ab" << "ab二三四五六七八";
    QTest::newRow("set text that fits") << "set text" << "ab" << "一二三四五六七八" << "一二三四五六七八";
}

void TestShell::assistiveTechnologyObeysTheLimit()
{
    QFETCH(QString, way);
    QFETCH(QString, before);
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QLineEdit box;
    shell::limitTyping(&box);
    box.setText(before);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(a && a->editableTextInterface());
    if (way == QLatin1String("insert"))
        a->editableTextInterface()->insertText(int(before.size()), given);
    else if (way == QLatin1String("replace"))
        a->editableTextInterface()->replaceText(0, 1, given);
    else
        a->setText(QAccessible::Value, given);
    QCOMPARE(box.text(), expected);
    // A box that took text as a value would have to obey the limit the same way.
    if (QAccessibleValueInterface* value = a->valueInterface()) {
        value->setCurrentValue(QString(60007, QChar(u'密')));
        QCOMPARE(box.text(), expected);
    }
}

namespace {

// Stored as int in the data table and cast back in insertionIsCut.
enum class Way { Typed, PasteKey, PasteMenu, Drop, InputMethod };

// Inserts `text` at `cursor` the way a user would.
void insertAsUser(QLineEdit& box, Way way, int cursor, const QString& text)
{
    // For a drop this position is not used; the drop point computed below decides where the text
    // goes.
    box.setCursorPosition(cursor);
    switch (way) {
    case Way::Typed:
        testsupport::typeText(&box, text);
        return;
    case Way::PasteKey:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        return;
    // The context menu event makes the box create its QMenu as a child; the paste action is found
    // by its translated text prefix, since the menu has no names.
    case Way::PasteMenu: {
        QApplication::clipboard()->setText(text);
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), box.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&box, &request);
        QMenu* menu = box.findChild<QMenu*>();
        QVERIFY(menu);
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QLineEdit::tr("&Paste"))) paste = a;
        QVERIFY(paste);
        paste->trigger();
        menu->close();
        delete menu;
        return;
    }
    case Way::Drop: {
        // The drop point decides where the text goes.
        int x = 0;
        while (x < box.width() && box.cursorPositionAt(QPoint(x, box.height() / 2)) < cursor) ++x;
        QMimeData data;
        data.setText(text);
        const QPoint at(x, box.height() / 2);
        // The drag must be entered and accepted before the drop is sent, or the box ignores the
        // drop.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &drop);
        return;
    }
    case Way::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(&box, &commit);
        return;
    }
    }
}

}  // namespace

// Crosses every way with every case, giving 30 rows. typedExpected replaces expected only for
// typed input and only when set.
void TestShell::insertionIsCut_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("expected");
    // Typed input arrives one key at a time, so a refused character does not stop later ones; the
    // other ways insert in one piece.
    struct Case {
        const char* name;
        QString before;
        int cursor;
        QString inserted, expected, typedExpected = {};
    };
    // Worked results: 20 ASCII keep the first 16. x at 14 reaches 15, and 中 would reach 17. At 3
    // in 12 bytes, 甲乙 reach 16 and 丙 goes. In "abcd", "cd" plus 10 X make 12 bytes, and the user's
    // own "cd" follows. "abc" takes 13 letters, reaching 16.
    const Case cases[] = {
        {"long insert keeps what fits", {}, 0, "0123456789abcdefghij", "0123456789abcdef"},
        // Typed, each key is an insertion of its own: "y" still fits after "中" was refused.
        {"a Chinese character that would cross ends it", "0123456789abcd", 14, "x中y", "0123456789abcdx",
         "0123456789abcdxy"},
        {"in the middle", "一二三四五六", 3, "甲乙丙", "一二三甲乙四五六"},
        // The inserted text repeats what is around the cursor: the user's own text stays.
        {"repeating the text after the cursor", "abcd", 2, "cd" + QString(18, QLatin1Char('X')),
         "abcdXXXXXXXXXXcd"},
        {"repeating the text at the start", "abc", 0, "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmabc"},
        {"a box the program filled past the limit takes nothing", "一二三四五六七八九", 9, "a",
         "一二三四五六七八九"},
    };
    const std::pair<const char*, Way> ways[] = {{"typed", Way::Typed},
                                                {"Ctrl+V", Way::PasteKey},
                                                {"menu paste", Way::PasteMenu},
                                                {"drop", Way::Drop},
                                                {"input method", Way::InputMethod}};
    for (const auto& [wayName, way] : ways)
        for (const Case& c : cases)
            QTest::addRow("%s, %s", wayName, c.name)
                << int(way) << c.before << c.cursor << c.inserted
                << (way == Way::Typed && !c.typedExpected.isEmpty() ? c.typedExpected : c.expected);
}

void TestShell::insertionIsCut()
{
    QFETCH(int, way);
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, inserted);
    QFETCH(QString, expected);
    QLineEdit box;
    // Gives the drop scan room: a 400-pixel-wide box lets x reach each character position used in
    // the cases.
    box.resize(400, 30);
    shell::limitTyping(&box);
    box.setText(before);
    insertAsUser(box, Way(way), cursor, inserted);
    QCOMPARE(box.text(), expected);
    // The cursor lands right after the kept part. For "in the middle": 3 + (8 − 6) = 5. Drops are
    // left out of this check.
    if (Way(way) != Way::Drop) QCOMPARE(box.cursorPosition(), cursor + int(expected.size() - before.size()));
    // Deleting still works once the box is full.
    box.end(false);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(box.text(), expected.chopped(1));
}

// Space is refused whatever modifier is held. Return and Enter are counted once by onEnter with
// any modifier, and the box still emits returnPressed.
void TestShell::spaceRefusedEnterSeen_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("enters");
    QTest::addColumn<int>("returnPressed");
    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << QString() << 0 << 0;
    QTest::newRow("shift+space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << QString() << 0 << 0;
    QTest::newRow("ctrl+space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << QString() << 0 << 0;
    QTest::newRow("a letter passes") << int(Qt::Key_A) << int(Qt::NoModifier) << QStringLiteral("a") << 0 << 0;
    QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << QString() << 1 << 1;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QString() << 1 << 1;
    QTest::newRow("shift+return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << QString() << 1 << 1;
    QTest::newRow("ctrl+enter") << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << QString() << 1 << 1;
}

void TestShell::spaceRefusedEnterSeen()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expectedText);
    QFETCH(int, enters);
    QFETCH(int, returnPressed);
    QLineEdit box;
    int seenEnters = 0;
    int seenReturn = 0;
    shell::refuseSpace(&box);
    shell::onEnter(&box, [&] { ++seenEnters; });
    connect(&box, &QLineEdit::returnPressed, this, [&] { ++seenReturn; });
    // Space carries " " as its text, so the refusal is of a real character. Return and Enter carry
    // none.
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : key == Qt::Key_A ? QStringLiteral("a") : QString();
    QTest::sendKeyEvent(QTest::Click, &box, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(box.text(), expectedText);
    QCOMPARE(seenEnters, enters);
    // Enter is let through: the box still sees it.
    QCOMPARE(seenReturn, returnPressed);
}

// Ctrl alone gives 1 and all three modifiers give 7. Pressing a modifier key leaves its own bit
// out: the Ctrl key gives 0, and Shift with Ctrl held gives only Ctrl's 1.
void TestShell::modifierBits_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("bits");
    QTest::newRow("plain") << int(Qt::Key_C) << int(Qt::NoModifier) << 0;
    QTest::newRow("ctrl+c") << int(Qt::Key_C) << int(Qt::ControlModifier) << 1;
    QTest::newRow("ctrl+shift+alt+c") << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier) << 7;
    QTest::newRow("the ctrl key itself") << int(Qt::Key_Control) << int(Qt::ControlModifier) << 0;
    QTest::newRow("shift key with ctrl held") << int(Qt::Key_Shift) << int(Qt::ControlModifier | Qt::ShiftModifier) << 1;
}

void TestShell::modifierBits()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, bits);
    const QKeyEvent e(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(shell::modifierBits(e), bits);
}

void TestShell::escapeIsCloseRequest()
{
    Window w;
    auto* box = new QLineEdit(&w);
    shell::closeOnEscape(&w);
    w.show();
    // The window must be active before the box can take focus and receive Escape.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(w.closeRequests, 1);
    QVERIFY(!w.isVisible());
}

// runModalDialog blocks in its own loop. The zero-delay timer runs inside that loop, sees login
// disabled and the dialog shown, then closes it. After the return, login is enabled again, while a
// widget disabled beforehand stays disabled.
void TestShell::modalDialogDisablesTheOthers()
{
    QWidget login;
    auto* first = new QLineEdit(&login);
    auto* focused = new QLineEdit(&login);
    QWidget disabledBefore;
    disabledBefore.setEnabled(false);
    login.show();
    QVERIFY(QTest::qWaitForWindowActive(&login));
    focused->setFocus();
    bool loginEnabledInside = true;
    bool dialogVisible = false;
    // A QPointer, so the dialog's deletion after closing can be observed.
    QPointer<Window> dialog = new Window;
    QTimer::singleShot(0, this, [&] {
        loginEnabledInside = login.isEnabled();
        dialogVisible = dialog->isVisible() && dialog->isModal() && dialog->isWindow();
        dialog->close();
    });
    shell::runModalDialog(dialog);
    QVERIFY(!loginEnabledInside);
    QVERIFY(dialogVisible);
    QVERIFY(login.isEnabled());
    QVERIFY(!disabledBefore.isEnabled());
    QTRY_VERIFY(dialog.isNull());  // closed means gone
    // The focus comes back where it was, not to the first box.
    QCOMPARE(login.focusWidget(), focused);
    // first exists so that focus falling back to the first child would be told apart from focus
    // returning to focused.
    Q_UNUSED(first);

    // Destroying it ends the dialog too.
    QPointer<Window> second = new Window;
    // Destroying the dialog while its loop runs must also end runModalDialog and re-enable login.
    QTimer::singleShot(0, this, [&] { shell::destroyWindow(second); });
    shell::runModalDialog(second);
    QVERIFY(second.isNull());
    QVERIFY(login.isEnabled());
}

void TestShell::destroyRaisesNoCloseRequest()
{
    QPointer<Window> w = new Window;
    w->show();
    // Stays -1 unless destroyed fires, so the final compare proves the window really went.
    int requests = -1;
    connect(w, &QObject::destroyed, this, [&] { requests = 0; });
    // The raw pointer is read right after destroyWindow, before the deferred deletion that
    // QTRY_VERIFY waits for.
    const Window* raw = w;
    shell::destroyWindow(w);
    QVERIFY(!raw->isVisible());
    QCOMPARE(raw->closeRequests, 0);
    QTRY_VERIFY(w.isNull());
    QCOMPARE(requests, 0);
}

// Names asked for by the program map to installed families. An empty name stands for the
// application's default font.
void TestShell::fontsAreSubstituted_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("used");
    QTest::newRow("楷体") << QStringLiteral("楷体") << QStringLiteral("AR PL UKai CN");
    QTest::newRow("微软雅黑") << QStringLiteral("微软雅黑") << QStringLiteral("WenQuanYi Micro Hei");
    QTest::newRow("default face") << QString() << QStringLiteral("WenQuanYi Micro Hei");
}

void TestShell::fontsAreSubstituted()
{
    QFETCH(QString, asked);
    QFETCH(QString, used);
    const QFont font = asked.isEmpty() ? QApplication::font() : QFont(asked);
    QCOMPARE(QFontInfo(font).family(), used);
}

void TestShell::fatalDataTypeErrorEndsWithMinusOne()
{
    // Starts at 1, so only the handler's call can make it -1.
    int exitCode = 1;
    QString shown;
    // Replaces the real exit with a recorder, so the test goes on; it is reset to nullptr after.
    shell::setExitHandler([&](int code) { exitCode = code; });
    app::installStoreHandlers();
    QTimer poll;
    // The fatal box is shown while readRequiringText blocks, so a 5 ms timer finds it among the
    // top-level widgets, checks it has no parent and clicks Ok.
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                shown = box->text();
                QVERIFY(box->parentWidget() == nullptr);
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    poll.start(5);
    store::Value number;
    number.kind = store::Kind::Int;
    number.number = 7;
    // An Int value where text is required triggers the store handlers installed above.
    store::readRequiringText(number);
    shell::setExitHandler(nullptr);
    QCOMPARE(exitCode, -1);
    QCOMPARE(shown, app::fatalDataTypeText());
    QVERIFY(shown.contains(QLatin1Char('5')));
}

void TestShell::endProgramRunsShutdownThenExitsZero()
{
    QStringList order;
    // Registers a shutdown step and records the exit code. endProgram must run the step first and
    // then exit with 0.
    shell::atShutdown([&] { order << QStringLiteral("shutdown"); });
    shell::setExitHandler([&](int code) { order << QString::number(code); });
    shell::endProgram();
    shell::setExitHandler(nullptr);
    QCOMPARE(order, (QStringList{QStringLiteral("shutdown"), QStringLiteral("0")}));
}

void TestShell::messageBoxAnswers()
{
    testsupport::MessageBoxes boxes;
    // The queued answers are given to the next message boxes in order, so the two identical calls
    // return Ok and then Cancel.
    boxes.queue({shell::kAnswerOk, shell::kAnswerCancel});
    QCOMPARE(shell::messageBox(QStringLiteral("你确定删除？"), shell::Buttons::OkCancel), shell::kAnswerOk);
    QCOMPARE(shell::messageBox(QStringLiteral("你确定删除？"), shell::Buttons::OkCancel), shell::kAnswerCancel);
    QCOMPARE(boxes.seen().size(), 2);
    // The caption comes from messageBox itself, since the call passes none.
    QCOMPARE(boxes.seen().first().caption, QStringLiteral("信息："));
}

void TestShell::shortMessageLeavesRoomForTheCaption()
{
    // Read while the box is visible, before the poll clicks its button named "ok".
    int width = 0;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                width = box->width();
                box->findChild<QPushButton*>(QStringLiteral("ok"))->click();
            }
        }
    });
    poll.start(5);
    shell::messageBox(QStringLiteral("好"));
    // Even a one-character message must leave the box at least kMessageBoxMinimumWidth wide.
    QVERIFY(width >= shell::kMessageBoxMinimumWidth);
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
