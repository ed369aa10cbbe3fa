// SPDX-License-Identifier: GPL-3.0-or-later
// The signed-in user's account book.
#pragma once

#include "book/entry_list.h"
#include "shell/message_box.h"
#include "shell/program_dir.h"
#include "store/statements.h"
#include "store/sync_folder.h"
#include "store/store.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <set>

namespace book {

// What the main window needs of the login window, which hides while the book is open.
struct LoginLink {
    // The signed-in user, as the hand-over gives it: the name typed into the login window.
    QString userName;
    // "返回": opens the login window's connection, empties its two boxes, focuses the
    // user-name box and shows it again.
    std::function<void()> comeBack;
};

// The page the status bar opens: the user guide beside the program where it was built, otherwise
// where the package installs it.
QString guidePagePath();
// Told when no browser could be started for the guide: where the page is.
QString guideUnopenedText(const QString& path);

// The status bar: one raised part that opens the user guide on a left button press.
class StatusLink : public QLabel {
    Q_OBJECT
public:
    explicit StatusLink(QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(const shell::DirPath& programDir, LoginLink link);
    ~MainWindow() override;

    // The window's controls, named as the user sees them described.
    EntryList* 主界面_超级列表框;
    QPushButton* 主界面_添加按钮;
    QPushButton* 主界面_更改内容;
    QPushButton* 主界面_删除按钮;
    QPushButton* 主界面_全部删除按钮;
    QPushButton* 主界面_更改口令;
    QPushButton* 主界面_返回按钮;
    StatusLink* 状态条1;

    // The column timer and the layout timer: created here, wired up and started by the layout
    // code, which also keeps the cursor sample (复制标签1) and the client size as text (编辑框1,
    // 编辑框2).
    QTimer* 时钟1;
    QTimer* 测定位置;

    // Add panel.
    QFrame* 主界面_添加图片框;
    QLabel* 透明标签4;
    QLabel* 主界面_添加用户透明标签;
    QLabel* 主界面_添加密码透明标签;
    QLabel* 主界面_添加备注透明标签;
    QLineEdit* 主界面_添加用户编辑框;
    QLineEdit* 主界面_添加口令编辑框;
    QLineEdit* 主界面_添加备注编辑框;
    QPushButton* 主界面_添加用户按钮;
    QPushButton* 主界面_添加用户退出;

    // Change panel.
    QFrame* 主界面_更改图片框;
    QLabel* 透明标签1;
    QLabel* 主界面_更改用户透明标签1;
    QLabel* 主界面_更改密码透明标签1;
    QLabel* 主界面_更改备注透明标签1;
    QLineEdit* 主界面_更改用户编辑框1;
    QLineEdit* 主界面_更改口令编辑框1;
    QLineEdit* 主界面_更改备注编辑框1;
    QPushButton* 主界面_更改用户按钮1;
    QPushButton* 主界面_更改用户退出1;

    // Master-password panel.
    QFrame* 主界面_更改口令图片框1;
    QLabel* 透明标签2;
    QLabel* 主界面_更改口令密码透明标签1;
    QLabel* 主界面_更改口令密码透明标签2;
    QLineEdit* 主界面_更改口令密码编辑框1;
    QLineEdit* 主界面_更改口令密码编辑框2;
    QPushButton* 主界面_更改口令密码按钮2;
    QPushButton* 主界面_更改口令密码退出2;

    store::Connection 主界面_外部数据库;

    // List operations. A reload that cannot read the store keeps the rows and tells the user.
    void reloadEntryList();
    // Why the list could not be read when the window was made: None when it was, or held no
    // entries; otherwise the store could not be read, and the window should not be shown.
    store::Failure loadFailure() const { return loadFailure_; }
    // Who signed in: also the entry table's name.
    const QString& signedInUser() const { return signedInUser_; }
    // The number the last add gave out (or would have).
    const QString& addedNumber() const { return addedNumber_; }
    bool inPanelState() const { return shownPanel_ != nullptr; }
    // Focus goes to `focus` once the panel shows (a hidden widget does not keep it).
    void enterPanelState(QFrame* panel, QWidget* focus);
    void leavePanelState(QFrame* panel);

    // Actions; changing and deleting are also started from the list's pop-up menu.
    void openAddPanel();
    void addEntry();
    void closeAddPanel();
    void openChangePanel();
    void changeEntry();
    void closeChangePanel();
    void deleteEntry();
    void deleteAllEntries();
    void openPasswordPanel();
    void changePassword();
    void closePasswordPanel();
    void goBack();
    void openInvitationPage();

    // Benchmarks time the handlers without anyone answering boxes.
    using MessageFn = std::function<int(const QString&, shell::Buttons)>;
    void setMessageFunction(MessageFn fn) { message_ = std::move(fn); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    store::Failure loadEntryList();
    void reopen();
    void catchUpWithReplacedFile();
    // Tells why the store could not be used; a damaged store is then never written again.
    void tellProblem(store::Failure failure);
    bool refuseDamagedStore();
    int tell(const QString& text, shell::Buttons buttons = shell::Buttons::Ok);
    QFrame* makePanel(const char* name, int x, int y);

    std::string storePath_;
    LoginLink link_;
    MessageFn message_;
    QFrame* shownPanel_ = nullptr;
    store::Failure loadFailure_ = store::Failure::None;
    QString signedInUser_;  // what the hidden label 标签1 carried
    QString addedNumber_;   // what the hidden label 标签2 carried
    bool damaged_ = false;
    std::set<std::string> toldSpoilt_;  // entries of a protected book named as spoilt
    bool toldChanged_ = false;          // entries changed outside the program named, once
    // The file the connection was opened on: a sync program may rename another over it.
    store::sync::FileId opened_;
};

// Said when the signed-in user's book was protected by another program since the sign-in.
QString bookProtectedMeanwhileText();

}  // namespace book
