// SPDX-License-Identifier: GPL-3.0-or-later
// User administration: deletes users and changes their passwords, each after the current
// password has been typed.
#pragma once

#include "shell/outcome_words.h"
#include "shell/program_dir.h"
#include "store/store.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

namespace signin {

inline constexpr int kAdminClientWidth = 394;
inline constexpr int kAdminClientHeight = 207;

class AdminWindow : public QWidget {
    Q_OBJECT
public:
    AdminWindow(const shell::DirPath& programDir, std::function<void()> reopenLogin);
    ~AdminWindow() override;

    int firstSelectedRow() const;
    QString selectedUser() const;
    bool inPanelState() const;

    void loadUserList();
    void reloadUserList();

    void openDeletePanel();
    void deleteSelectedUser();
    void closeDeletePanel();
    void openOldPasswordPanel();
    void checkOldPassword();
    void closeOldPasswordPanel();
    void setNewPassword();
    void closeNewPasswordPanel();
    void exitWindow();
    void popUpMenu();

    QTreeWidget* 管理_超级列表框;
    QPushButton* 管理删除用户_按钮;
    QPushButton* 管理口令更改_按钮;
    QPushButton* 管理退出_按钮;
    QWidget* 管理删除_图片框;
    QWidget* 管理口令更改_图片框;
    QWidget* 管理口令更改_图片框1;
    QLabel* 管理_透明标签;
    QLineEdit* 管理_编辑框;
    QPushButton* 管理删除用户最终_按钮;
    QPushButton* 管理小退出_按钮;
    QLabel* 管理_透明标签1;
    QLineEdit* 管理_编辑框1;
    QPushButton* 管理口令更改次终_按钮;
    QPushButton* 管理小退出_按钮1;
    QLabel* 管理_透明标签2;
    QLineEdit* 管理_编辑框2;
    QLineEdit* 管理_编辑框3;
    QPushButton* 管理口令更改最终_按钮1;
    QPushButton* 管理小退出_按钮2;
    QMenu* 管理界面_右击;
    store::Connection 管理_外部数据库;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void enterPanelState(QWidget* panel);
    void leavePanelState(QWidget* panel);
    void closeAndOpen();
    // Whether the typed text is the user's password; says why when the store could not tell.
    bool passwordAccepted(const QString& name, QLineEdit* typed);
    // Tells the user why the store could not be used; false for a failure of the statement alone.
    QString storePathText() const;
    // The windows' words for an outcome of `action`.
    QString told(accounts::Outcome outcome, shell::Action action) const;
    bool toldStoreProblem(store::Failure failure);
    void handBack();

    shell::DirPath programDir_;
    std::function<void()> reopenLogin_;
    bool handedBack_ = false;
};

}  // namespace signin
