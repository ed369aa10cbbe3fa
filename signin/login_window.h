// SPDX-License-Identifier: GPL-3.0-or-later
// The first window: signs a user in and leads to the other windows.
#pragma once

#include "shell/controls.h"
#include "shell/program_dir.h"
#include "store/keys.h"
#include "store/statements.h"
#include "store/store.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace signin {

inline constexpr int kLoginClientWidth = 313;
inline constexpr int kLoginClientHeight = 229;

// The last-user file skin.ini: code page 936 bytes, no terminator. Reading takes at most the first
// kLastUserReadLimit bytes and stops at the first zero byte; a missing file reads as empty text.
// Writing replaces the whole file (a link is replaced, not followed), silently.
inline constexpr qint64 kLastUserReadLimit = 64 * 1024;
std::string lastUserPath(const shell::DirPath& programDir);
QString readLastUser(const shell::DirPath& programDir);
void writeLastUser(const shell::DirPath& programDir, const QString& name);

// What an accepted sign-in leads to: the signed-in user's book, made but not yet shown, or the
// store failure that kept it from being read (then no window).
struct OpenedBook {
    QWidget* window = nullptr;
    store::Failure failure = store::Failure::None;
};

class LoginWindow : public QWidget {
    Q_OBJECT
public:
    // Runs the creation steps: connection, last user name. The start-up has applied the skin.
    explicit LoginWindow(const shell::DirPath& programDir);
    ~LoginWindow() override;

    const shell::DirPath& programDir() const { return programDir_; }

    // Set by the program's start-up: opens the book once this window has closed its connection
    // and hidden itself. The book reads the signed-in user from 用户名_编辑框.
    void leadTo(std::function<OpenedBook()> openBook) { openBook_ = std::move(openBook); }

    void signIn();                  // one sign-in attempt
    void openNewUserWindow();       // "新建"
    void openAdministrationWindow();  // the link "管理用户"
    void comeBack();                // the main window's "返回"

    // Opens 登陆_外部数据库 with the store path and the database password. Every way back to
    // this window calls it exactly once; the count is there to show that.
    void openConnection();
    int connectionOpens() const { return connectionOpens_; }

    // The creation steps the first frame does not need: opening 登陆_外部数据库 (and telling
    // when the store cannot be opened or only read). They run once the window has been painted
    // and the store's key derived in a thread, or first thing in whatever needs the store before
    // then. Runs once; later calls do nothing.
    void finishCreation();

signals:
    // The window's first frame is out (or something needed the store before it): what start-up
    // put off until then can follow. Sent once.
    void firstFrameDone();

public:
    QGroupBox* 分组框1;
    shell::PictureBox* 图片框1;
    QGroupBox* 分组框2;
    QLabel* 用户名_透明标签;
    QLineEdit* 用户名_编辑框;
    QLabel* 口令_透明标签;
    QLineEdit* 口令_编辑框;
    QPushButton* 登陆_按钮;
    QPushButton* 按钮1;
    shell::LinkLabel* 删除用户_超级链接框1;
    store::Connection 登陆_外部数据库;

protected:
    bool event(QEvent* e) override;

private:
    void buildControls();
    // Queued by the first paint: says the frame is out and starts deriving the store's key.
    void firstFrameOut();

    shell::DirPath programDir_;
    int connectionOpens_ = 0;
    bool creationPending_ = false;
    bool finishQueued_ = false;
    std::unique_ptr<store::keys::DeriveAhead> deriving_;
    std::function<OpenedBook()> openBook_;
};

}  // namespace signin
