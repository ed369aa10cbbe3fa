// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/admin_window.h"

#include "accounts/accounts.h"
#include "shell/message_box.h"
#include "shell/outcome_words.h"
#include "shell/store_problem.h"
#include "shell/window_layer.h"
#include "signin/star_mask.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QHeaderView>


namespace signin {

namespace {

// Creates a child panel that starts hidden and paints its own background. Once shown and raised by
// enterPanelState, it covers the list and side buttons beneath it rather than letting them show
// through.
QWidget* makePanel(QWidget* window, const char* name, QRect where)
{
    auto* panel = new QWidget(window);
    panel->setObjectName(QString::fromUtf8(name));
    panel->setGeometry(where);
    panel->setAutoFillBackground(true);
    panel->hide();
    return panel;
}

// Makes a centred, word-wrapped label on a panel, with its text colour fixed to black so it reads
// on the panel's filled background whatever the palette is.
QLabel* makePanelLabel(QWidget* panel, const char* name, const QString& text, QRect where)
{
    auto* label = new QLabel(text, panel);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(where);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    return label;
}

// Makes a star-masked password box on a panel with white base and black text. It applies the shell
// typing limit, so keyboard entry stops at the same length the login box accepts.
QLineEdit* makePasswordBox(QWidget* panel, const char* name, QRect where, const QString& accessibleName)
{
    auto* box = new QLineEdit(panel);
    box->setObjectName(QString::fromUtf8(name));
    box->setGeometry(where);
    maskWithStars(box);
    box->setAccessibleName(accessibleName);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    box->setPalette(p);
    shell::limitTyping(box);
    return box;
}

// Both auto-default and default are turned off. Without auto-default, a button that takes the
// focus would still become the one Enter presses.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, QRect where)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(where);
    // Enter in a box must not press a button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

// Builds every widget, then the menu and the connections, then centres the window and loads the
// list. reopenLogin_ is run at most once, from handBack, whichever way the window goes away.
AdminWindow::AdminWindow(const shell::DirPath& programDir, std::function<void()> reopenLogin)
    : programDir_(programDir), reopenLogin_(std::move(reopenLogin))
{
    setObjectName(QStringLiteral("管理窗口"));
    // The title bar stays blank: Qt would show the program's name for an empty title.
    setWindowTitle(QStringLiteral(" "));
    shell::makeFixedWindow(this, kAdminClientWidth, kAdminClientHeight);

    管理_超级列表框 = new QTreeWidget(this);
    管理_超级列表框->setObjectName(QStringLiteral("管理_超级列表框"));
    管理_超级列表框->setGeometry(20, 18, 180, 170);
    管理_超级列表框->setColumnCount(1);
    管理_超级列表框->setHeaderLabels({QStringLiteral("用户名")});
    // A column 176 wide inside a list 180 wide leaves room for the list's frame, so no horizontal
    // scroll bar appears.
    管理_超级列表框->setColumnWidth(0, 176);
    管理_超级列表框->setRootIsDecorated(false);
    管理_超级列表框->setItemsExpandable(false);
    管理_超级列表框->setUniformRowHeights(true);
    管理_超级列表框->setSelectionMode(QAbstractItemView::SingleSelection);
    管理_超级列表框->setSelectionBehavior(QAbstractItemView::SelectRows);
    管理_超级列表框->setEditTriggers(QAbstractItemView::NoEditTriggers);
    管理_超级列表框->setSortingEnabled(false);
    // The header can't be clicked and sorting is off, so rows keep the order listUsers returned.
    管理_超级列表框->header()->setSectionsClickable(false);
    管理_超级列表框->header()->setSectionsMovable(false);
    管理_超级列表框->header()->setStretchLastSection(false);
    管理_超级列表框->setFrameShadow(QFrame::Sunken);
    管理_超级列表框->setAccessibleName(QStringLiteral("用户列表"));
    {
        // The selection stays visible while the list does not have the focus.
        QPalette p = 管理_超级列表框->palette();
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::black);
        管理_超级列表框->setPalette(p);
    }
    管理_超级列表框->setContextMenuPolicy(Qt::CustomContextMenu);
    // Right-clicks on the list go through popUpMenu, which does nothing while the list is disabled
    // in panel state.
    connect(管理_超级列表框, &QWidget::customContextMenuRequested, this, [this] { popUpMenu(); });
    // The column header is part of the list too.
    管理_超级列表框->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(管理_超级列表框->header(), &QWidget::customContextMenuRequested, this, [this] { popUpMenu(); });

    管理删除用户_按钮 = makeButton(this, "管理删除用户_按钮", QStringLiteral("删除用户"), QRect(270, 15, 70, 40));
    管理口令更改_按钮 = makeButton(this, "管理口令更改_按钮", QStringLiteral("口令更改"), QRect(270, 74, 70, 40));
    管理退出_按钮 = makeButton(this, "管理退出_按钮", QStringLiteral("退出"), QRect(270, 134, 70, 40));

    // The delete panel and the old-password panel share one rectangle, and the new-password panel
    // sits a little up and left of them. The code's flow shows only one of them at a time.
    管理删除_图片框 = makePanel(this, "管理删除_图片框", QRect(59, 25, 275, 156));
    管理_透明标签 = makePanelLabel(管理删除_图片框, "管理_透明标签", QStringLiteral("请输入口令，来完成删除操作"), QRect(28, 8, 200, 32));
    管理_编辑框 = makePasswordBox(管理删除_图片框, "管理_编辑框", QRect(19, 72, 152, 48), QStringLiteral("口令"));
    管理删除用户最终_按钮 = makeButton(管理删除_图片框, "管理删除用户最终_按钮", QStringLiteral("删除"), QRect(196, 55, 48, 40));
    管理小退出_按钮 = makeButton(管理删除_图片框, "管理小退出_按钮", QStringLiteral("退出"), QRect(194, 102, 48, 40));

    管理口令更改_图片框 = makePanel(this, "管理口令更改_图片框", QRect(59, 25, 275, 156));
    管理_透明标签1 = makePanelLabel(管理口令更改_图片框, "管理_透明标签1", QStringLiteral("请输入旧口令，来完成口令更改操作"), QRect(37, 8, 200, 32));
    管理_编辑框1 = makePasswordBox(管理口令更改_图片框, "管理_编辑框1", QRect(19, 72, 152, 48), QStringLiteral("旧口令"));
    管理口令更改次终_按钮 = makeButton(管理口令更改_图片框, "管理口令更改次终_按钮", QStringLiteral("更改"), QRect(196, 55, 48, 40));
    管理小退出_按钮1 = makeButton(管理口令更改_图片框, "管理小退出_按钮1", QStringLiteral("退出"), QRect(194, 102, 48, 40));

    管理口令更改_图片框1 = makePanel(this, "管理口令更改_图片框1", QRect(43, 17, 275, 156));
    管理_透明标签2 = makePanelLabel(管理口令更改_图片框1, "管理_透明标签2", QStringLiteral("请输入新口令，来完成口令更改操作"), QRect(37, 8, 200, 32));
    管理_编辑框2 = makePasswordBox(管理口令更改_图片框1, "管理_编辑框2", QRect(20, 66, 150, 30), QStringLiteral("新口令"));
    管理_编辑框3 = makePasswordBox(管理口令更改_图片框1, "管理_编辑框3", QRect(20, 111, 150, 30), QStringLiteral("重复新口令"));
    管理口令更改最终_按钮1 = makeButton(管理口令更改_图片框1, "管理口令更改最终_按钮1", QStringLiteral("更改"), QRect(196, 55, 48, 40));
    管理小退出_按钮2 = makeButton(管理口令更改_图片框1, "管理小退出_按钮2", QStringLiteral("退出"), QRect(196, 102, 48, 40));

    管理界面_右击 = new QMenu(this);
    管理界面_右击->setObjectName(QStringLiteral("管理界面_右击"));
    // The menu actions reach the same slots as the side buttons, so each slot must check the
    // selection itself rather than rely on how it was reached.
    connect(管理界面_右击->addAction(QStringLiteral("删除用户")), &QAction::triggered, this, &AdminWindow::openDeletePanel);
    connect(管理界面_右击->addAction(QStringLiteral("口令更改")), &QAction::triggered, this, &AdminWindow::openOldPasswordPanel);
    connect(管理界面_右击->addAction(QStringLiteral("退出")), &QAction::triggered, this, &AdminWindow::exitWindow);

    connect(管理删除用户_按钮, &QPushButton::clicked, this, &AdminWindow::openDeletePanel);
    connect(管理口令更改_按钮, &QPushButton::clicked, this, &AdminWindow::openOldPasswordPanel);
    connect(管理退出_按钮, &QPushButton::clicked, this, &AdminWindow::exitWindow);
    connect(管理删除用户最终_按钮, &QPushButton::clicked, this, &AdminWindow::deleteSelectedUser);
    connect(管理小退出_按钮, &QPushButton::clicked, this, &AdminWindow::closeDeletePanel);
    connect(管理口令更改次终_按钮, &QPushButton::clicked, this, &AdminWindow::checkOldPassword);
    connect(管理小退出_按钮1, &QPushButton::clicked, this, &AdminWindow::closeOldPasswordPanel);
    connect(管理口令更改最终_按钮1, &QPushButton::clicked, this, &AdminWindow::setNewPassword);
    connect(管理小退出_按钮2, &QPushButton::clicked, this, &AdminWindow::closeNewPasswordPanel);

    shell::closeOnEscape(this);
    // Runs before the window is shown. The frame is placed by move() using the last known margins,
    // and it is centred again once the window manager frames it.
    shell::centreOnScreen(this);

    // Created.
    loadUserList();
    管理_超级列表框->setFocus();
}

AdminWindow::~AdminWindow() = default;

// Returns the lowest top-level row among the selected items, or -1 when none is selected. Example:
// rows {3} selected gives 3; an empty selection leaves first at -1.
int AdminWindow::firstSelectedRow() const
{
    int first = -1;
    for (QTreeWidgetItem* item : 管理_超级列表框->selectedItems()) {
        const int row = 管理_超级列表框->indexOfTopLevelItem(item);
        if (row >= 0 && (first < 0 || row < first)) first = row;
    }
    return first;
}

// Gives an empty string when nothing is selected. The open-panel slots refuse that case before any
// panel can use the name.
QString AdminWindow::selectedUser() const
{
    const int row = firstSelectedRow();
    return row < 0 ? QString() : 管理_超级列表框->topLevelItem(row)->text(0);
}

// Reads visibility, which is also false for every panel while the window itself is hidden.
bool AdminWindow::inPanelState() const
{
    return 管理删除_图片框->isVisible() || 管理口令更改_图片框->isVisible() || 管理口令更改_图片框1->isVisible();
}

// Opens the store on every call, over any connection already open. Rows are replaced only after a
// read that is not a store problem.
void AdminWindow::loadUserList()
{
    管理_外部数据库.open(store::storePath(programDir_.bytes()), store::kDatabasePassword);
    const accounts::UserList users = accounts::listUsers(管理_外部数据库);
    // A list that could not be read is no empty list: the rows stay, and the user is told.
    if (toldStoreProblem(accounts::storeFailure(users.outcome))) return;
    管理_超级列表框->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(users.names.size()));
    for (const std::string& name : users.names) items << new QTreeWidgetItem(QStringList{QString::fromStdString(name)});
    管理_超级列表框->addTopLevelItems(items);
    // With no users there is no current item, so firstSelectedRow stays -1 and both panel openers
    // report that there is no user.
    if (!items.isEmpty()) 管理_超级列表框->setCurrentItem(items.first());
}

void AdminWindow::reloadUserList()
{
    loadUserList();
}

// Disabling the list and the side buttons freezes the selection, so the name each panel later
// reads with selectedUser is the one it was opened for.
void AdminWindow::enterPanelState(QWidget* panel)
{
    panel->show();
    panel->raise();
    管理_超级列表框->setEnabled(false);
    管理删除用户_按钮->setEnabled(false);
    管理口令更改_按钮->setEnabled(false);
    管理退出_按钮->setEnabled(false);
}

// Undoes enterPanelState for one panel. The list gets back its earlier selection, unless a reload
// replaced the rows.
void AdminWindow::leavePanelState(QWidget* panel)
{
    panel->hide();
    管理_超级列表框->setEnabled(true);
    管理删除用户_按钮->setEnabled(true);
    管理口令更改_按钮->setEnabled(true);
    管理退出_按钮->setEnabled(true);
    // Keys never go to a hidden box: the list takes the focus back.
    管理_超级列表框->setFocus();
}

// Uses the same path and password as loadUserList. It runs after a failed delete, after a
// successful delete, and after every password set, whether or not the set succeeded.
void AdminWindow::closeAndOpen()
{
    // An open over the open connection: one that cannot get the store keeps the old one in use.
    管理_外部数据库.open(store::storePath(programDir_.bytes()), store::kDatabasePassword);
}

// Turns the store path's bytes into text with Qt's file-name decoding, for use in messages.
QString AdminWindow::storePathText() const
{
    return QFile::decodeName(QByteArray::fromStdString(store::storePath(programDir_.bytes())));
}

QString AdminWindow::told(accounts::Outcome outcome, shell::Action action) const
{
    return shell::outcomeText(outcome, action, storePathText());
}

// Shows a box and returns true only for a store problem. Any other outcome returns false, and the
// caller shows its own message.
bool AdminWindow::toldStoreProblem(store::Failure failure)
{
    if (!shell::isStoreProblem(failure)) return false;
    shell::messageBox(shell::storeProblemText(failure, storePathText()));
    return true;
}

// Only Done returns true. An empty box or a store problem keeps what was typed; a wrong password
// clears the box. Each failure puts the focus back in the box.
bool AdminWindow::passwordAccepted(const QString& name, QLineEdit* typed)
{
    if (typed->text().isEmpty()) {
        shell::messageBox(told(accounts::Outcome::EmptyPassword, shell::Action::CheckPassword));
        typed->setFocus();
        return false;
    }
    const accounts::Outcome check = accounts::checkPassword(管理_外部数据库, name.toStdString(), typed->text().toStdString());
    // A password that could not be read is no wrong password.
    if (toldStoreProblem(accounts::storeFailure(check))) {
        typed->setFocus();
        return false;
    }
    if (check != accounts::Outcome::Done) {
        shell::messageBox(told(check, shell::Action::CheckPassword));
        typed->clear();
        typed->setFocus();
        return false;
    }
    return true;
}

void AdminWindow::popUpMenu()
{
    if (!管理_超级列表框->isEnabled()) return;
    // The menu opens 3 pixels right of and below the cursor.
    管理界面_右击->popup(QCursor::pos() + QPoint(3, 3));
}

void AdminWindow::openDeletePanel()
{
    // No selection means no panel opens, so a panel never opens without a user behind it.
    if (firstSelectedRow() < 0) {
        shell::messageBox(QStringLiteral("没有用户"));
        return;
    }
    enterPanelState(管理删除_图片框);
    管理_编辑框->setFocus();
}

void AdminWindow::deleteSelectedUser()
{
    // The name is taken once: the reload below moves the selection.
    const QString name = selectedUser();
    // Order: password check, confirmation, then the delete. A cancelled confirmation closes the
    // panel and clears the box, as the panel's exit button does.
    if (!passwordAccepted(name, 管理_编辑框)) return;
    if (shell::messageBox(QStringLiteral("你确定删除？"), shell::Buttons::OkCancel) != shell::kAnswerOk) {
        closeDeletePanel();
        return;
    }
    accounts::Outcome deleted;
    {
        // Both the delete and any reopen after a failure run while action is in scope.
        shell::StoreAction action;
        deleted = accounts::deleteUser(管理_外部数据库, name.toStdString());
        if (deleted != accounts::Outcome::Done) closeAndOpen();
    }
    if (deleted != accounts::Outcome::Done) {
        if (!toldStoreProblem(accounts::storeFailure(deleted)))
            shell::messageBox(told(deleted, shell::Action::DeleteUser));
        管理_编辑框->setFocus();
        return;
    }
    // Reloading before leaving the panel puts the list back with the deleted name gone and the
    // first remaining row current.
    reloadUserList();
    leavePanelState(管理删除_图片框);
    管理_编辑框->clear();
    closeAndOpen();
}

void AdminWindow::closeDeletePanel()
{
    leavePanelState(管理删除_图片框);
    管理_编辑框->clear();
}

void AdminWindow::openOldPasswordPanel()
{
    if (firstSelectedRow() < 0) {
        shell::messageBox(QStringLiteral("没有用户"));
        return;
    }
    enterPanelState(管理口令更改_图片框);
    管理_编辑框1->setFocus();
}

void AdminWindow::checkOldPassword()
{
    // A cancelled confirmation leaves through closeOldPasswordPanel. Confirming leads to the
    // new-password panel without passing through leavePanelState.
    if (!passwordAccepted(selectedUser(), 管理_编辑框1)) return;
    if (shell::messageBox(QStringLiteral("你确定更改？"), shell::Buttons::OkCancel) != shell::kAnswerOk) {
        closeOldPasswordPanel();
        return;
    }
    // Still in panel state: the list and the side buttons stay disabled.
    管理口令更改_图片框->hide();
    管理口令更改_图片框1->show();
    管理口令更改_图片框1->raise();
    管理_编辑框1->clear();
    管理_编辑框2->setFocus();
}

void AdminWindow::closeOldPasswordPanel()
{
    leavePanelState(管理口令更改_图片框);
    管理_编辑框1->clear();
}

void AdminWindow::setNewPassword()
{
    const QString name = selectedUser();
    const std::string password = 管理_编辑框2->text().toStdString();
    const std::string repeated = 管理_编辑框3->text().toStdString();
    // The boxes' contents are checked before the store is touched. A mismatch clears both boxes;
    // an empty password keeps what was typed.
    const accounts::Outcome check = accounts::checkNewPassword(password, repeated);
    if (check == accounts::Outcome::PasswordsDiffer) {
        shell::messageBox(told(check, shell::Action::ResetPassword));
        管理_编辑框2->clear();
        管理_编辑框3->clear();
        管理_编辑框2->setFocus();
        return;
    }
    if (check == accounts::Outcome::EmptyPassword) {
        shell::messageBox(told(check, shell::Action::ResetPassword));
        管理_编辑框2->setFocus();
        return;
    }
    // Text can reach the boxes past their limit; a password the login box cannot take locks out.
    if (!shell::fitsTypingLimit(管理_编辑框2->text())) {
        shell::messageBox(shell::passwordTooLongText());
        管理_编辑框2->clear();
        管理_编辑框3->clear();
        管理_编辑框2->setFocus();
        return;
    }
    accounts::Outcome set;
    {
        shell::StoreAction action;
        set = accounts::setPassword(管理_外部数据库, name.toStdString(), password, repeated);
        // Unlike the delete, the reopen follows every set, successful or not.
        closeAndOpen();
    }
    if (set != accounts::Outcome::Done) {
        if (!toldStoreProblem(accounts::storeFailure(set)))
            shell::messageBox(told(set, shell::Action::ResetPassword));
        管理_编辑框2->setFocus();
        return;
    }
    // Success is also reported through told, with the Done outcome.
    shell::messageBox(told(set, shell::Action::ResetPassword));
    管理_编辑框2->clear();
    管理_编辑框3->clear();
    // The old-password panel is already hidden, so leaving the new one is all that's needed to
    // re-enable the list and buttons.
    leavePanelState(管理口令更改_图片框1);
}

void AdminWindow::closeNewPasswordPanel()
{
    leavePanelState(管理口令更改_图片框1);
    管理_编辑框2->clear();
    管理_编辑框3->clear();
}

void AdminWindow::exitWindow()
{
    // destroyWindow hides the window and defers its deletion, with no close request, so closeEvent
    // is not called and handBack has to run here.
    shell::destroyWindow(this);
    handBack();
}

// A close request accepts at once; handBack's guard keeps the login callback from running twice.
void AdminWindow::closeEvent(QCloseEvent* event)
{
    handBack();
    event->accept();
}

void AdminWindow::handBack()
{
    // Makes the store close and the reopenLogin_ call happen only once, even if both exitWindow
    // and closeEvent reach here.
    if (handedBack_) return;
    handedBack_ = true;
    管理_外部数据库.close();
    if (reopenLogin_) reopenLogin_();
}

}  // namespace signin
