// SPDX-License-Identifier: GPL-3.0-or-later
// Creates a user: a row in the user directory and the user's empty entry table.
#pragma once

#include "shell/outcome_words.h"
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

// The message for a name the store cannot take as a table name.
using shell::unusableNameText;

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
