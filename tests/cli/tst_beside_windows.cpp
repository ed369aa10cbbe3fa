// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli and the windows on one book at the same time: what the terminal changes is never
// lost, never silently overwritten by the windows, and shown at the windows' next reload.
#include "book/main_window.h"
#include "shell/window_layer.h"
#include "tests/cli/cli_run.h"
#include "tests/support/message_boxes.h"
#include "tests/support/program_dir.h"

#include <QTest>

using clitest::dumpStore;
using clitest::runCli;
using testsupport::MessageBoxes;

namespace {

// The message the windows show when their entry was changed elsewhere. The first two data rows
// expect it.
const QString kChangedElsewhere = QStringLiteral("该条目已被其他程序更改或删除，没有更改任何内容");

// Each row as number|account|password|note, in list order. The two entries from init give
// "1|mail|m-pw|" and "2|bank|b-pw|n".
QStringList listed(book::MainWindow* w)
{
    QStringList out;
    for (int row = 0; row < w->主界面_超级列表框->rowCount(); ++row)
        out << QStringList{w->主界面_超级列表框->cellText(row, 0), w->主界面_超级列表框->cellText(row, 1),
                           w->主界面_超级列表框->cellText(row, 2), w->主界面_超级列表框->cellText(row, 3)}
                   .join(QLatin1Char('|'));
    return out;
}

// Clicks the centre of the row's column 1 cell, which is visible, unlike the number column.
void clickRow(book::EntryList* list, int row)
{
    const QRect r = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

class TestBesideWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ProgramDir> dir_;
    std::unique_ptr<book::MainWindow> window_;
    QString path_;

    // The login link names alice and carries a callback that does nothing.
    void openBook()
    {
        book::LoginLink link{QStringLiteral("alice"), [] {}};
        window_ = std::make_unique<book::MainWindow>(dir_->path(), std::move(link));
        window_->show();
        QCoreApplication::processEvents();
    }
    // Runs vorbel-cli on this test's store and returns only its exit status.
    int cli(const QStringList& args, const QByteArray& input) { return runCli(path_, args, input).status; }

private slots:
    void init()
    {
        // Exit requests from the windows are ignored, so the test process keeps running.
        shell::setExitHandler([](int) {});
        dir_ = std::make_unique<testsupport::ProgramDir>();
        dir_->addUser(QStringLiteral("alice"), QStringLiteral("pw"));
        dir_->addEntry(QStringLiteral("alice"), QStringLiteral("mail"), QStringLiteral("m-pw"), QString());
        dir_->addEntry(QStringLiteral("alice"), QStringLiteral("bank"), QStringLiteral("b-pw"), QStringLiteral("n"));
        path_ = QString::fromStdString(dir_->storePath());
        openBook();
    }
    // The window is released before the directory holding the store it has open.
    void cleanup()
    {
        window_.reset();
        dir_.reset();
    }

    // The terminal changes the entry the window shows; the window's change of it is refused with
    // the windows' own message, and its list then shows the terminal's change.
    void aChangeFromTheTerminalIsNeverOverwritten_data()
    {
        QTest::addColumn<QStringList>("cliArgs");
        QTest::addColumn<QString>("windowAction");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("cli edit, window change") << QStringList{"edit", "alice", "bank", "--note", "from cli"} << "change"
                                                 << kChangedElsewhere << QStringList{"1|mail|m-pw|", "2|bank|b-pw|from cli"};
        QTest::newRow("cli edit, window delete") << QStringList{"edit", "alice", "2", "--account", "bank2"} << "delete"
                                                 << kChangedElsewhere << QStringList{"1|mail|m-pw|", "2|bank2|b-pw|n"};
        QTest::newRow("cli rm, window change") << QStringList{"rm", "alice", "2", "--yes"} << "change"
                                               << QStringLiteral("该条目已不存在，更改没有保存") << QStringList{"1|mail|m-pw|"};
    }

    // Row 1 (bank) is selected, then the terminal changes the store with the book password on
    // standard input. The window's list is not yet reloaded, so its own action must be refused
    // with the expected message and end with the list showing the store.
    void aChangeFromTheTerminalIsNeverOverwritten()
    {
        QFETCH(QStringList, cliArgs);
        QFETCH(QString, windowAction);
        QFETCH(QString, message);
        QFETCH(QStringList, after);
        book::MainWindow* w = window_.get();
        QCOMPARE(listed(w), (QStringList{"1|mail|m-pw|", "2|bank|b-pw|n"}));
        clickRow(w->主界面_超级列表框, 1);
        MessageBoxes boxes;
        QCOMPARE(cli(cliArgs, "pw\n"), 0);
        QCOMPARE(listed(w).last(), QStringLiteral("2|bank|b-pw|n"));  // not reloaded yet

        if (windowAction == "change") {
            QTest::mouseClick(w->主界面_更改内容, Qt::LeftButton);
            w->主界面_更改备注编辑框1->setText(QStringLiteral("from window"));
            QTest::mouseClick(w->主界面_更改用户按钮1, Qt::LeftButton);
        } else {
            QTest::mouseClick(w->主界面_删除按钮, Qt::LeftButton);
        }
        QCOMPARE(boxes.texts().last(), message);
        QCOMPARE(listed(w), after);
        QStringList stored;
        // The stored entry count must match the listed rows, so the window added and removed
        // nothing.
        for (const QString& e : dir_->entries(QStringLiteral("alice"))) stored << e;
        QCOMPARE(stored.size(), after.size());
    }

    // Entries the terminal adds are kept beside the window's, and the window shows them after its
    // next reload; numbers never clash.
    void addsFromBothSidesAreKept()
    {
        // Standard input carries the book password and then the new entry's password twice. The
        // terminal prints the new number 3, and the window's own add becomes 4 and shows both.
        book::MainWindow* w = window_.get();
        MessageBoxes boxes;
        const clitest::Ran r = runCli(path_, {"add", "alice", "--account", "from cli"}, "pw\nc-pw\nc-pw\n");
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("3\n"));
        QTest::mouseClick(w->主界面_添加按钮, Qt::LeftButton);
        w->主界面_添加用户编辑框->setText(QStringLiteral("from window"));
        w->主界面_添加口令编辑框->setText(QStringLiteral("w-pw"));
        QTest::mouseClick(w->主界面_添加用户按钮, Qt::LeftButton);
        QCOMPARE(listed(w), (QStringList{"1|mail|m-pw|", "2|bank|b-pw|n", "3|from cli|c-pw|", "4|from window|w-pw|"}));
        QCOMPARE(runCli(path_, {"ls", "alice"}, "pw\n").out,
                 QStringLiteral("1\tmail\t\n2\tbank\tn\n3\tfrom cli\t\n4\tfrom window\t\n"));
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test, calling init
// before and cleanup after each one.
QTEST_MAIN(TestBesideWindows)
#include "tst_beside_windows.moc"
