#include "signin/new_user_window.h"

#include "shell/controls.h"
#include "shell/message_box.h"
#include "shell/store_problem.h"
#include "shell/window_layer.h"
#include "signin/star_mask.h"

#include <QCloseEvent>
#include <QFile>

#include <optional>

namespace signin {

CreationRule decideCreation(const QString& name, const QString& password, const QString& repeated,
                            const QString& storedName, bool collides, store::NameCheck nameCheck)
{
    if (name.isEmpty()) return CreationRule::EmptyName;
    if (password != repeated) return CreationRule::PasswordsDiffer;
    // A name whose table would be another user's table (or the user directory) is taken too.
    if (name == storedName || collides) return CreationRule::NameTaken;
    if (nameCheck != store::NameCheck::Ok) return CreationRule::NameUnusable;
    if (!password.isEmpty() && !repeated.isEmpty()) return CreationRule::Create;
    return CreationRule::EmptyPasswords;
}

QString unusableNameText(store::NameCheck check)
{
    if (check == store::NameCheck::NotIdentifier)
        return QStringLiteral("用户名只能由汉字、字母、数字和下划线组成，且不能以数字开头，请重新输入");
    return QStringLiteral("此用户名为系统保留字，请重新输入");
}

bool userNameCollides(store::Connection& c, const std::string& name)
{
    auto fold = [](std::string text) {
        for (char& ch : text)
            if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        return text;
    };
    const std::string folded = fold(name);
    for (store::Result r = c.query(store::sql::userList()); !r.atEnd(); r.moveNext())
        if (fold(store::readAsText(r.read(1))) == folded) return true;
    return false;
}

bool createUser(store::Connection& c, const std::string& name, const std::string& password,
                const std::string& repeated)
{
    if (!c.begin()) return false;
    const store::ExecResult row = c.execute(store::sql::userInsert(name, password, repeated));
    if (!row.ok || row.changes != 1) {
        c.rollback();
        return false;
    }
    const store::ExecResult table = c.execute(store::sql::entryTableCreate(name));
    if (!table.ok) {
        c.rollback();
        return false;
    }
    if (!c.commit()) {
        c.rollback();
        return false;
    }
    return true;
}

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

    shell::refuseSpace(新建用户名_编辑框);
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
    const QString name = 新建用户名_编辑框->text();
    const QString password = 新建密码_编辑框->text();
    const QString repeated = 新建密码_编辑框1->text();
    const std::string n = name.toStdString();

    std::optional<shell::StoreAction> action(std::in_place);
    const store::Result found = 新建_外部数据库.query(store::sql::userLookup(n));
    // A lookup that could not read the store does not make the name free.
    const store::Failure lookupFailure = found.isFailure() ? 新建_外部数据库.lastFailure() : store::Failure::None;
    const QString storedName = QString::fromStdString(store::readAsText(found.read("username")));
    const bool collides = !name.isEmpty()
                          && (store::tableNameCollides(新建_外部数据库, n) || userNameCollides(新建_外部数据库, n));
    action.reset();
    const store::NameCheck check = store::checkNewUserName(n);

    switch (decideCreation(name, password, repeated, storedName, collides, check)) {
    case CreationRule::EmptyName:
        shell::messageBox(QStringLiteral("请输入用户名"));
        新建用户名_编辑框->clear();
        新建用户名_编辑框->setFocus();
        新建密码_编辑框->clear();
        新建密码_编辑框1->clear();
        return;
    case CreationRule::PasswordsDiffer:
        shell::messageBox(QStringLiteral("您二次口令不一致，请重新输入"));
        新建密码_编辑框->clear();
        新建密码_编辑框1->clear();
        新建密码_编辑框->setFocus();
        return;
    case CreationRule::NameTaken:
        shell::messageBox(QStringLiteral("用户名重复，请重新输入"));
        新建用户名_编辑框->clear();
        新建用户名_编辑框->setFocus();
        return;
    case CreationRule::NameUnusable:
        shell::messageBox(unusableNameText(check));
        新建用户名_编辑框->clear();
        新建用户名_编辑框->setFocus();
        return;
    case CreationRule::EmptyPasswords:
        shell::messageBox(QStringLiteral("请输入口令"));
        新建密码_编辑框->setFocus();
        return;
    case CreationRule::Create:
        break;
    }
    // Text can reach the boxes past their limit; a password the login box cannot take locks out.
    if (!shell::fitsTypingLimit(password)) {
        shell::messageBox(shell::passwordTooLongText());
        新建密码_编辑框->clear();
        新建密码_编辑框1->clear();
        新建密码_编辑框->setFocus();
        return;
    }

    const QString storePath = QFile::decodeName(QByteArray::fromStdString(store::storePath(programDir_.bytes())));
    if (shell::isStoreProblem(lookupFailure)) {
        shell::messageBox(shell::storeProblemText(lookupFailure, storePath));
        新建用户名_编辑框->setFocus();
        return;
    }
    bool created = false;
    store::Failure failure = store::Failure::None;
    {
        shell::StoreAction creating;
        created = createUser(新建_外部数据库, n, password.toStdString(), repeated.toStdString());
        failure = 新建_外部数据库.lastFailure();
    }
    if (!created) {
        shell::messageBox(shell::isStoreProblem(failure) ? shell::storeProblemText(failure, storePath)
                                                         : QStringLiteral("创建用户失败，数据未能保存，请重试"));
        新建用户名_编辑框->setFocus();
        return;
    }
    shell::messageBox(QStringLiteral("成功创建用户"));
    新建用户名_编辑框->clear();
    新建密码_编辑框->clear();
    新建密码_编辑框1->clear();
    新建用户名_编辑框->setFocus();
    handBack();
    shell::destroyWindow(this);
}

void NewUserWindow::leave()
{
    handBack();
    shell::destroyWindow(this);
}

void NewUserWindow::closeEvent(QCloseEvent* event)
{
    handBack();
    event->accept();
}

void NewUserWindow::handBack()
{
    if (handedBack_) return;
    handedBack_ = true;
    新建_外部数据库.close();
    if (reopenLogin_) reopenLogin_();
}

}  // namespace signin
