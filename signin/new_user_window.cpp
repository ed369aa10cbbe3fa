// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/new_user_window.h"

#include "accounts/accounts.h"
#include "shell/controls.h"
#include "shell/message_box.h"
#include "shell/store_problem.h"
#include "shell/window_layer.h"
#include "signin/star_mask.h"

#include <QCloseEvent>
#include <QFile>

namespace signin {

// Builds the fixed-size form, routes Enter and clicks to attemptCreation or leave, and opens this
// window's own store connection last; reopenLogin_ is kept for handBack.
NewUserWindow::NewUserWindow(const shell::DirPath& programDir, std::function<void()> reopenLogin)
    : programDir_(programDir), reopenLogin_(std::move(reopenLogin))
{
    setObjectName(QStringLiteral("新建用户窗口"));
    setWindowTitle(QStringLiteral("新建用户"));
    shell::makeFixedWindow(this, kNewUserClientWidth, kNewUserClientHeight);

    标签1 = new QLabel(QStringLiteral("请牢记以下内容！"), this);
    标签1->setObjectName(QStringLiteral("标签1"));
    标签1->setGeometry(69, 0, 128, 32);
    {
        QFont yahei(QStringLiteral("微软雅黑"));
        yahei.setPixelSize(16);
        标签1->setFont(yahei);
        QPalette p = 标签1->palette();
        p.setColor(QPalette::WindowText, QColor(255, 0, 0));
        标签1->setPalette(p);
    }

    const QColor grey(96, 96, 96);
    auto label = [&](QLabel*& l, const char* name, const QString& text, QRect where) {
        l = new QLabel(text, this);
        l->setObjectName(QString::fromUtf8(name));
        l->setGeometry(where);
        shell::makeTransparentLabel(l, grey, shell::kaitiFont(16));
    };
    // Password boxes echo stars; every box gets the shared typing limit and a name read out by
    // screen readers.
    auto box = [&](QLineEdit*& b, const char* name, QRect where, bool password, const QString& accessibleName) {
        b = new QLineEdit(this);
        b->setObjectName(QString::fromUtf8(name));
        b->setGeometry(where);
        if (password) maskWithStars(b);
        b->setAccessibleName(accessibleName);
        shell::limitTyping(b);
    };
    label(新建用户名_透明标签, "新建用户名_透明标签", QStringLiteral("用户名："), QRect(11, 36, 64, 32));
    box(新建用户名_编辑框, "新建用户名_编辑框", QRect(79, 40, 153, 26), false, QStringLiteral("用户名"));
    label(新建密码_透明标签, "新建密码_透明标签", QStringLiteral("口  令："), QRect(12, 84, 64, 32));
    box(新建密码_编辑框, "新建密码_编辑框", QRect(79, 87, 153, 26), true, QStringLiteral("口令"));
    label(新建密码_透明标签1, "新建密码_透明标签1", QStringLiteral("重复口令："), QRect(5, 122, 76, 32));
    box(新建密码_编辑框1, "新建密码_编辑框1", QRect(79, 125, 153, 26), true, QStringLiteral("重复口令"));

    新建_按钮 = new QPushButton(QStringLiteral("新建"), this);
    新建_按钮->setObjectName(QStringLiteral("新建_按钮"));
    新建_按钮->setGeometry(25, 164, 70, 29);
    新建_按钮->setAutoDefault(false);
    新建退出_按钮 = new QPushButton(QStringLiteral("退出"), this);
    新建退出_按钮->setObjectName(QStringLiteral("新建退出_按钮"));
    新建退出_按钮->setGeometry(145, 164, 70, 29);
    新建退出_按钮->setAutoDefault(false);

    setTabOrder(新建用户名_编辑框, 新建密码_编辑框);
    setTabOrder(新建密码_编辑框, 新建密码_编辑框1);
    setTabOrder(新建密码_编辑框1, 新建_按钮);
    setTabOrder(新建_按钮, 新建退出_按钮);

    // Spaces are refused only in the user name box; the two password boxes take them.
    shell::refuseSpace(新建用户名_编辑框);
    // Enter in any of the three boxes, or on 新建, is one creation attempt, the same as clicking 新建.
    for (QWidget* w : {static_cast<QWidget*>(新建用户名_编辑框), static_cast<QWidget*>(新建密码_编辑框),
                       static_cast<QWidget*>(新建密码_编辑框1), static_cast<QWidget*>(新建_按钮)})
        shell::onEnter(w, [this] { attemptCreation(); });
    shell::onEnter(新建退出_按钮, [this] { leave(); });
    connect(新建_按钮, &QPushButton::clicked, this, &NewUserWindow::attemptCreation);
    connect(新建退出_按钮, &QPushButton::clicked, this, &NewUserWindow::leave);
    shell::closeOnEscape(this);
    shell::centreOnScreen(this);
    新建用户名_编辑框->setFocus();

    // Created.
    新建_外部数据库.open(store::storePath(programDir_.bytes()), store::kDatabasePassword);
}

NewUserWindow::~NewUserWindow() = default;

void NewUserWindow::attemptCreation()
{
    // Text can reach the boxes past their limit; a password the login box cannot take locks out.
    const QString password = 新建密码_编辑框->text();
    // Checked only when both boxes agree and are non-empty, so empty or differing passwords still
    // reach createUser for its own message. For example, a matching password past the limit is
    // refused here before the store is read, and both password boxes are emptied.
    if (!password.isEmpty() && password == 新建密码_编辑框1->text() && !shell::fitsTypingLimit(password)) {
        shell::messageBox(shell::passwordTooLongText());
        新建密码_编辑框->clear();
        新建密码_编辑框1->clear();
        新建密码_编辑框->setFocus();
        return;
    }
    // The user name and both password texts go to createUser as typed; its outcome and reason pick
    // the message below.
    accounts::Creation made;
    {
        // One wait for the whole attempt: the checks' reads and the creation.
        shell::StoreAction action;
        made = accounts::createUser(新建_外部数据库, 新建用户名_编辑框->text().toStdString(),
                                    新建密码_编辑框->text().toStdString(), 新建密码_编辑框1->text().toStdString());
    }
    // The store path is decoded from its bytes only so that messages about the store can name the
    // file.
    const QString storePath = QFile::decodeName(QByteArray::fromStdString(store::storePath(programDir_.bytes())));
    const QString told = shell::outcomeText(made.outcome, shell::Action::NewUser, storePath, made.reason);
    // Only Done leaves the switch. Each other case tells its message, clears just the boxes that
    // caused it, places focus there and returns with the window still open.
    switch (made.outcome) {
    case accounts::Outcome::Done:
        break;
    case accounts::Outcome::EmptyName:
        shell::messageBox(told);
        新建用户名_编辑框->clear();
        新建用户名_编辑框->setFocus();
        新建密码_编辑框->clear();
        新建密码_编辑框1->clear();
        return;
    case accounts::Outcome::PasswordsDiffer:
        shell::messageBox(told);
        新建密码_编辑框->clear();
        新建密码_编辑框1->clear();
        新建密码_编辑框->setFocus();
        return;
    case accounts::Outcome::NameTaken:
    case accounts::Outcome::NameRefused:
        shell::messageBox(told);
        新建用户名_编辑框->clear();
        新建用户名_编辑框->setFocus();
        return;
    case accounts::Outcome::EmptyPassword:
        shell::messageBox(told);
        新建密码_编辑框->setFocus();
        return;
    // Any outcome not listed above keeps every text for another try and puts focus back on the
    // name.
    default:
        shell::messageBox(told);
        新建用户名_编辑框->setFocus();
        return;
    }
    // After a creation the boxes are emptied and the login connection is handed back before the
    // window is destroyed.
    shell::messageBox(told);
    新建用户名_编辑框->clear();
    新建密码_编辑框->clear();
    新建密码_编辑框1->clear();
    新建用户名_编辑框->setFocus();
    handBack();
    shell::destroyWindow(this);
}

// Hands back before destroying, so the login window's connection is reopened whichever way this
// window goes.
void NewUserWindow::leave()
{
    handBack();
    shell::destroyWindow(this);
}

// Closing from the title bar or with Escape must also reopen the login connection, so handBack
// runs here too.
void NewUserWindow::closeEvent(QCloseEvent* event)
{
    handBack();
    event->accept();
}

void NewUserWindow::handBack()
{
    // Success, leave and closeEvent can each reach this, so the flag lets reopenLogin_ run only on
    // the first call.
    if (handedBack_) return;
    handedBack_ = true;
    // This window's connection is closed before the login window opens its own. The login window
    // closed its connection before this window was made, so only one connection is open at a time.
    新建_外部数据库.close();
    if (reopenLogin_) reopenLogin_();
}

}  // namespace signin
