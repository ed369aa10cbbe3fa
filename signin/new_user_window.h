// Creates a user: a row in the user directory and the user's empty entry table.
#pragma once

#include "shell/program_dir.h"
#include "store/statements.h"
#include "store/store.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

namespace signin {

inline constexpr int kNewUserClientWidth = 239;
inline constexpr int kNewUserClientHeight = 199;

// The creation rules, first match wins. storedName is what the lookup of the typed name read;
// collides says the name's entry table would be an existing table under the store's comparison.
enum class CreationRule { EmptyName, PasswordsDiffer, NameTaken, NameUnusable, Create, EmptyPasswords };
CreationRule decideCreation(const QString& name, const QString& password, const QString& repeated,
                            const QString& storedName, bool collides, store::NameCheck nameCheck);

// The message for a name the store cannot take as a table name.
QString unusableNameText(store::NameCheck check);

// True when a user is listed whose name equals `name` once ASCII letter case is folded. Such a
// user's entry table would be the new user's table (the store folds table names), so the name
// counts as taken even when that user has no table of its own.
bool userNameCollides(store::Connection& c, const std::string& name);

// Inserts the user and creates the entry table, all or nothing. False when the store did not
// carry both out; then nothing is stored.
bool createUser(store::Connection& c, const std::string& name, const std::string& password,
                const std::string& repeated);

class NewUserWindow : public QWidget {
    Q_OBJECT
public:
    // reopenLogin opens the login window's connection; it runs exactly once, when this window goes.
    NewUserWindow(const shell::DirPath& programDir, std::function<void()> reopenLogin);
    ~NewUserWindow() override;

    void attemptCreation();
    void leave();  // "退出"

    QLabel* 标签1;
    QLabel* 新建用户名_透明标签;
    QLineEdit* 新建用户名_编辑框;
    QLabel* 新建密码_透明标签;
    QLineEdit* 新建密码_编辑框;
    QLabel* 新建密码_透明标签1;
    QLineEdit* 新建密码_编辑框1;
    QPushButton* 新建_按钮;
    QPushButton* 新建退出_按钮;
    store::Connection 新建_外部数据库;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void handBack();

    shell::DirPath programDir_;
    std::function<void()> reopenLogin_;
    bool handedBack_ = false;
};

}  // namespace signin
