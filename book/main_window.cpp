// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/main_window.h"

#include "accounts/shared_folder.h"

#include "book/layout_timers.h"
#include "book/layout_wiring.h"
#include "accounts/accounts.h"
#include "accounts/protection.h"
#include "shell/outcome_words.h"
#include "shell/store_problem.h"
#include "shell/window_layer.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

#include <climits>
#include <optional>

// Where the package puts the user guide; a build gives the real path.
#ifndef VORBEL_INSTALLED_GUIDE
#define VORBEL_INSTALLED_GUIDE "/usr/share/vorbel/guide/index.html"
#endif

namespace book {

namespace {

const QString kNoRowSelected = QStringLiteral("没有选中行");
const QString kAskChange = QStringLiteral("你确定更改？");
const QString kAskDelete = QStringLiteral("你确定删除？");
const QString kAskDeleteAll = QStringLiteral("你确定全部删除？");
// The windows' words for an outcome of `action` on the store at `storePath`.
QString told(accounts::Outcome outcome, shell::Action action, const std::string& storePath)
{
    return shell::outcomeText(outcome, action, QFile::decodeName(QByteArray::fromStdString(storePath)));
}

const QString kTitle = QStringLiteral("Vorbel账号管家--V5.0");
constexpr int kClientWidth = 707;
constexpr int kClientHeight = 449;
constexpr int kStatusHeight = 20;

std::string utf8(const QString& s)
{
    return s.toStdString();
}

QString fromUtf8(const std::string& s)
{
    return QString::fromStdString(s);
}

template <typename T, typename... Args>
T* named(QWidget* parent, const char* name, Args&&... args)
{
    T* w = new T(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

QPushButton* sideButton(QWidget* parent, const char* name, const char* caption, int x, int y)
{
    auto* b = named<QPushButton>(parent, name, QString::fromUtf8(caption));
    b->setGeometry(x, y, 50, 35);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLabel* panelLabel(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h)
{
    auto* l = named<QLabel>(parent, name, QString::fromUtf8(caption));
    l->setGeometry(x, y, w, h);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QLineEdit* panelBox(QWidget* parent, const char* name, int x, int y, QLabel* label)
{
    auto* e = named<QLineEdit>(parent, name);
    e->setGeometry(x, y, 152, 24);
    // Notes can be long; QLineEdit would cut at 32,767 characters otherwise.
    e->setMaxLength(INT_MAX);
    e->setAccessibleName(label->text());
    return e;
}

QPushButton* panelButton(QWidget* parent, const char* name, const char* caption, int x, int y)
{
    auto* b = named<QPushButton>(parent, name, QString::fromUtf8(caption));
    b->setGeometry(x, y, 50, 40);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// The entry as the list shows it, byte for byte as the store gave it: change and delete act only
// while the store still holds exactly that.
accounts::Entry listedEntry(const EntryList& list, int row)
{
    const auto text = [&](int column) { return std::string(list.cellBytes(row, column)); };
    return {text(0), text(1), text(2), text(3)};
}

}  // namespace

StatusLink::StatusLink(QWidget* parent) : QLabel(parent)
{
    setText(QStringLiteral("点击加入群【Vorbel软件】"));
    setToolTip(QStringLiteral("单击此处加入官方QQ群"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(216, 216, 0));
    setPalette(p);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
}

void StatusLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (auto* w = qobject_cast<MainWindow*>(window()))
            w->openInvitationPage();
    }
    QLabel::mousePressEvent(event);
}

MainWindow::MainWindow(const shell::DirPath& programDir, LoginLink link)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint),
      storePath_(store::storePath(programDir.bytes())),
      link_(std::move(link)),
      message_([](const QString& text, shell::Buttons buttons) { return shell::messageBox(text, buttons); })
{
    setObjectName(QStringLiteral("主界面"));
    setWindowTitle(kTitle);
    resize(kClientWidth, kClientHeight);

    主界面_超级列表框 = named<EntryList>(this, "主界面_超级列表框");
    主界面_超级列表框->setGeometry(8, 8, 320, 270);
    主界面_超级列表框->setAccessibleName(QStringLiteral("账号列表"));

    主界面_添加按钮 = sideButton(this, "主界面_添加按钮", "添加", 347, 25);
    主界面_更改内容 = sideButton(this, "主界面_更改内容", "更改\n内容", 347, 71);
    主界面_删除按钮 = sideButton(this, "主界面_删除按钮", "删除", 347, 117);
    主界面_全部删除按钮 = sideButton(this, "主界面_全部删除按钮", "全部\n删除", 347, 163);
    主界面_更改口令 = sideButton(this, "主界面_更改口令", "更改\n口令", 344, 208);
    主界面_返回按钮 = sideButton(this, "主界面_返回按钮", "返回", 347, 252);

    状态条1 = new StatusLink(this);
    状态条1->setObjectName(QStringLiteral("状态条1"));
    状态条1->setGeometry(0, kClientHeight - kStatusHeight, kClientWidth, kStatusHeight);

    时钟1 = new QTimer(this);
    时钟1->setObjectName(QStringLiteral("时钟1"));
    测定位置 = new QTimer(this);
    测定位置->setObjectName(QStringLiteral("测定位置"));

    // Add panel.
    主界面_添加图片框 = makePanel("主界面_添加图片框", 13, 62);
    QFrame* p = 主界面_添加图片框;
    透明标签4 = panelLabel(p, "透明标签4", "请输入", 48, 15, 208, 24);
    主界面_添加用户透明标签 = panelLabel(p, "主界面_添加用户透明标签", "用户名", 8, 57, 45, 25);
    主界面_添加密码透明标签 = panelLabel(p, "主界面_添加密码透明标签", "口令", 8, 96, 45, 25);
    主界面_添加备注透明标签 = panelLabel(p, "主界面_添加备注透明标签", "备注", 8, 136, 45, 25);
    主界面_添加用户编辑框 = panelBox(p, "主界面_添加用户编辑框", 58, 57, 主界面_添加用户透明标签);
    主界面_添加口令编辑框 = panelBox(p, "主界面_添加口令编辑框", 58, 96, 主界面_添加密码透明标签);
    主界面_添加备注编辑框 = panelBox(p, "主界面_添加备注编辑框", 58, 136, 主界面_添加备注透明标签);
    主界面_添加用户按钮 = panelButton(p, "主界面_添加用户按钮", "添加", 229, 61);
    主界面_添加用户退出 = panelButton(p, "主界面_添加用户退出", "退出", 229, 116);

    // Change panel.
    主界面_更改图片框 = makePanel("主界面_更改图片框", -16, 136);
    p = 主界面_更改图片框;
    透明标签1 = panelLabel(p, "透明标签1", "请输入", 48, 15, 208, 24);
    主界面_更改用户透明标签1 = panelLabel(p, "主界面_更改用户透明标签1", "用户名", 8, 57, 45, 25);
    主界面_更改密码透明标签1 = panelLabel(p, "主界面_更改密码透明标签1", "口令", 8, 96, 45, 25);
    主界面_更改备注透明标签1 = panelLabel(p, "主界面_更改备注透明标签1", "备注", 8, 136, 45, 25);
    主界面_更改用户编辑框1 = panelBox(p, "主界面_更改用户编辑框1", 58, 57, 主界面_更改用户透明标签1);
    主界面_更改口令编辑框1 = panelBox(p, "主界面_更改口令编辑框1", 58, 96, 主界面_更改密码透明标签1);
    主界面_更改备注编辑框1 = panelBox(p, "主界面_更改备注编辑框1", 58, 136, 主界面_更改备注透明标签1);
    主界面_更改用户按钮1 = panelButton(p, "主界面_更改用户按钮1", "更改", 229, 61);
    主界面_更改用户退出1 = panelButton(p, "主界面_更改用户退出1", "退出", 229, 116);

    // Master-password panel.
    主界面_更改口令图片框1 = makePanel("主界面_更改口令图片框1", 48, 80);
    p = 主界面_更改口令图片框1;
    透明标签2 = panelLabel(p, "透明标签2", "请输入", 48, 15, 208, 24);
    主界面_更改口令密码透明标签1 = panelLabel(p, "主界面_更改口令密码透明标签1", "口令", 10, 57, 45, 25);
    主界面_更改口令密码透明标签2 = panelLabel(p, "主界面_更改口令密码透明标签2", "确认口令", 10, 96, 55, 25);
    主界面_更改口令密码编辑框1 = panelBox(p, "主界面_更改口令密码编辑框1", 70, 57, 主界面_更改口令密码透明标签1);
    主界面_更改口令密码编辑框2 = panelBox(p, "主界面_更改口令密码编辑框2", 70, 96, 主界面_更改口令密码透明标签2);
    // The new password must be one the login window can take.
    shell::limitTyping(主界面_更改口令密码编辑框1);
    shell::limitTyping(主界面_更改口令密码编辑框2);
    主界面_更改口令密码按钮2 = panelButton(p, "主界面_更改口令密码按钮2", "更改", 235, 42);
    主界面_更改口令密码退出2 = panelButton(p, "主界面_更改口令密码退出2", "退出", 235, 100);

    connect(主界面_添加按钮, &QPushButton::clicked, this, &MainWindow::openAddPanel);
    connect(主界面_添加用户按钮, &QPushButton::clicked, this, &MainWindow::addEntry);
    connect(主界面_添加用户退出, &QPushButton::clicked, this, &MainWindow::closeAddPanel);
    connect(主界面_更改内容, &QPushButton::clicked, this, &MainWindow::openChangePanel);
    connect(主界面_更改用户按钮1, &QPushButton::clicked, this, &MainWindow::changeEntry);
    connect(主界面_更改用户退出1, &QPushButton::clicked, this, &MainWindow::closeChangePanel);
    connect(主界面_删除按钮, &QPushButton::clicked, this, &MainWindow::deleteEntry);
    connect(主界面_全部删除按钮, &QPushButton::clicked, this, &MainWindow::deleteAllEntries);
    connect(主界面_更改口令, &QPushButton::clicked, this, &MainWindow::openPasswordPanel);
    connect(主界面_更改口令密码按钮2, &QPushButton::clicked, this, &MainWindow::changePassword);
    connect(主界面_更改口令密码退出2, &QPushButton::clicked, this, &MainWindow::closePasswordPanel);
    connect(主界面_返回按钮, &QPushButton::clicked, this, &MainWindow::goBack);
    LayoutTimers* layout = attachLayoutAndCopying(*this);

    shell::centreOnScreen(this);

    loadFailure_ = loadEntryList();
    // The first frame shows the layout the timers would reach, so the window paints once.
    layout->settle();
}

MainWindow::~MainWindow() = default;

QFrame* MainWindow::makePanel(const char* name, int x, int y)
{
    auto* panel = named<QFrame>(this, name);
    panel->setGeometry(x, y, 300, 180);
    panel->setFrameStyle(QFrame::NoFrame);
    // Covers the list it lies over, in the window's own colour.
    panel->setAutoFillBackground(true);
    panel->hide();
    return panel;
}

int MainWindow::tell(const QString& text, shell::Buttons buttons)
{
    return message_(text, buttons);
}

store::Failure MainWindow::loadEntryList()
{
    signedInUser_ = link_.userName;
    主界面_外部数据库.open(storePath_, store::kDatabasePassword);
    opened_ = accounts::shared::fileAt(storePath_);
    // The cells' bytes go from the store's result into the list's buffer, sized once, with no
    // string made per cell.
    struct Load : accounts::EntryReader {
        EntryTexts rows;
        void reserve(std::size_t count, std::size_t bytes) override { rows.reserve(count, bytes + count * 11); }
        void row(const accounts::EntryView& e) override
        {
            rows.add(e.number);
            rows.add(e.account);
            rows.add(e.password);
            rows.add(e.note);
        }
    } load;
    std::vector<std::string> spoilt, changed;
    const accounts::Outcome listed = accounts::listEntries(主界面_外部数据库, utf8(signedInUser_), load, spoilt, changed);
    // A store that could not be read is no empty book: the list keeps what it showed.
    if (accounts::isStoreProblem(listed))
        return accounts::storeFailure(listed);
    主界面_超级列表框->setRows(std::move(load.rows));
    // An entry of a protected book that no longer opens costs that entry alone; it is named once.
    for (const std::string& number : spoilt)
        if (toldSpoilt_.insert(number).second)
            tell(QStringLiteral("用户“%1”的口令本中编号为 %2 的条目已损坏，无法打开；其余条目照常列出。")
                     .arg(signedInUser_, QString::fromStdString(number)));
    // Entries changed outside the program (put back from an older copy, removed, doubled) are left
    // out and named together, once.
    if (!changed.empty() && !toldChanged_) {
        toldChanged_ = true;
        QStringList numbers;
        for (const std::string& number : changed)
            numbers << QString::fromStdString(number);
        tell(QStringLiteral("用户“%1”的口令本中编号为 %2 的条目曾在本程序之外被改动（从旧副本放回、被删除或被重复），未列出；"
                            "其余条目照常列出。")
                 .arg(signedInUser_, numbers.join(QStringLiteral("、"))));
    }
    return store::Failure::None;
}

void MainWindow::reloadEntryList()
{
    // The load replaces every row in one model reset: the old rows go as the new ones come, and
    // no frame shows the list empty in between.
    shell::StoreAction action;
    if (const store::Failure failure = loadEntryList(); shell::isStoreProblem(failure))
        tellProblem(failure);
}

void MainWindow::reopen()
{
    // A change written into a file a sync program replaced meanwhile is merged into the new file,
    // and this computer's own copy is taken.
    accounts::shared::afterWrite(主界面_外部数据库, storePath_, opened_);
    // Over the open connection: should the new one fail, the old one stays in use.
    主界面_外部数据库.open(storePath_, store::kDatabasePassword);
    opened_ = accounts::shared::fileAt(storePath_);
}

void MainWindow::tellProblem(store::Failure failure)
{
    if (failure == store::Failure::Damaged)
        damaged_ = true;
    // A book that another program protected (or sealed afresh) after this sign-in reads as
    // unreadable: the key it now needs comes only from signing in again.
    if (failure == store::Failure::Unreadable && !signedInUser_.isEmpty()) {
        const accounts::Protection p = accounts::isProtected(主界面_外部数据库, utf8(signedInUser_));
        if (p.outcome == accounts::Outcome::Done && p.on) {
            tell(bookProtectedMeanwhileText());
            return;
        }
    }
    tell(shell::storeProblemText(failure, QFile::decodeName(QByteArray::fromStdString(storePath_))));
}

QString bookProtectedMeanwhileText()
{
    return QStringLiteral("密码本已被另一个程序加密保护，请重新登录后再操作。");
}

bool MainWindow::refuseDamagedStore()
{
    if (damaged_)
        tellProblem(store::Failure::Damaged);
    else
        catchUpWithReplacedFile();
    return damaged_;
}

void MainWindow::catchUpWithReplacedFile()
{
    // Before a change: when a sync program put another file in the store's place since the
    // connection was opened, this computer's own copy is merged into it first, and the list shows
    // the merged book.
    bool merged = false;
    {
        shell::StoreAction action;
        accounts::shared::beforeWrite(主界面_外部数据库, storePath_, opened_, &merged);
    }
    if (merged)
        reloadEntryList();
}

void MainWindow::enterPanelState(QFrame* panel, QWidget* focus)
{
    if (focus != nullptr)
        focus->setFocus();
    panel->show();
    panel->raise();
    shownPanel_ = panel;
    if (focus != nullptr)
        focus->setFocus();
    for (QWidget* w : {static_cast<QWidget*>(主界面_超级列表框), static_cast<QWidget*>(主界面_添加按钮),
                       static_cast<QWidget*>(主界面_删除按钮), static_cast<QWidget*>(主界面_全部删除按钮),
                       static_cast<QWidget*>(主界面_返回按钮), static_cast<QWidget*>(主界面_更改口令),
                       static_cast<QWidget*>(主界面_更改内容)})
        w->setEnabled(false);
}

void MainWindow::leavePanelState(QFrame* panel)
{
    panel->hide();
    if (shownPanel_ == panel)
        shownPanel_ = nullptr;
    for (QWidget* w : {static_cast<QWidget*>(主界面_超级列表框), static_cast<QWidget*>(主界面_添加按钮),
                       static_cast<QWidget*>(主界面_删除按钮), static_cast<QWidget*>(主界面_全部删除按钮),
                       static_cast<QWidget*>(主界面_返回按钮), static_cast<QWidget*>(主界面_更改口令),
                       static_cast<QWidget*>(主界面_更改内容)})
        w->setEnabled(true);
}

void MainWindow::openAddPanel()
{
    enterPanelState(主界面_添加图片框, 主界面_添加用户编辑框);
}

void MainWindow::addEntry()
{
    if (refuseDamagedStore())
        return;
    std::optional<shell::StoreAction> action(std::in_place);
    const accounts::Added added =
        accounts::addEntry(主界面_外部数据库, utf8(signedInUser_), utf8(主界面_添加用户编辑框->text()),
                           utf8(主界面_添加口令编辑框->text()), utf8(主界面_添加备注编辑框->text()));
    addedNumber_ = fromUtf8(added.number);
    if (added.outcome != accounts::Outcome::Done) {
        // The core has rolled back: no lock is held while a box waits for the user.
        action.reset();
        switch (added.outcome) {
        case accounts::Outcome::EmptyName:
        case accounts::Outcome::EmptyPassword:
            tell(told(added.outcome, shell::Action::AddEntry, storePath_));
            主界面_添加用户编辑框->setFocus();
            return;
        default:
            if (accounts::isStoreProblem(added.outcome))
                tellProblem(accounts::storeFailure(added.outcome));
            else
                tell(told(added.outcome, shell::Action::AddEntry, storePath_));
            return;
        }
    }
    reopen();
    leavePanelState(主界面_添加图片框);
    主界面_添加用户编辑框->clear();
    主界面_添加口令编辑框->clear();
    主界面_添加备注编辑框->clear();
    reloadEntryList();
}

void MainWindow::closeAddPanel()
{
    leavePanelState(主界面_添加图片框);
    主界面_添加用户编辑框->clear();
    主界面_添加口令编辑框->clear();
    主界面_添加备注编辑框->clear();
}

void MainWindow::openChangePanel()
{
    const int row = 主界面_超级列表框->firstSelectedRow();
    if (row == -1) {
        tell(kNoRowSelected);
        return;
    }
    if (tell(kAskChange, shell::Buttons::OkCancel) != shell::kAnswerOk)
        return;
    enterPanelState(主界面_更改图片框, 主界面_更改用户编辑框1);
    主界面_更改用户编辑框1->setText(主界面_超级列表框->cellText(row, 1));
    主界面_更改口令编辑框1->setText(主界面_超级列表框->cellText(row, 2));
    主界面_更改备注编辑框1->setText(主界面_超级列表框->cellText(row, 3));
}

void MainWindow::changeEntry()
{
    if (refuseDamagedStore())
        return;
    const accounts::Entry shown = listedEntry(*主界面_超级列表框, 主界面_超级列表框->firstSelectedRow());
    accounts::Outcome change;
    {
        shell::StoreAction action;
        change = accounts::changeEntry(主界面_外部数据库, utf8(signedInUser_), shown, utf8(主界面_更改用户编辑框1->text()),
                                       utf8(主界面_更改口令编辑框1->text()), utf8(主界面_更改备注编辑框1->text()));
        reopen();
    }
    if (accounts::isStoreProblem(change)) {
        // Nothing is known to have changed: the panel stays with what was typed, to try again.
        tellProblem(accounts::storeFailure(change));
        return;
    }
    if (change != accounts::Outcome::Done) {
        // The list shows again what the store holds.
        tell(told(change, shell::Action::ChangeEntry, storePath_));
        leavePanelState(主界面_更改图片框);
        reloadEntryList();
        return;
    }
    tell(told(change, shell::Action::ChangeEntry, storePath_));
    leavePanelState(主界面_更改图片框);
    reloadEntryList();
}

void MainWindow::closeChangePanel()
{
    leavePanelState(主界面_更改图片框);
    主界面_更改用户编辑框1->clear();
    主界面_更改口令编辑框1->clear();
    主界面_更改备注编辑框1->clear();
}

void MainWindow::deleteEntry()
{
    const int row = 主界面_超级列表框->firstSelectedRow();
    if (row == -1) {
        tell(kNoRowSelected);
        return;
    }
    if (tell(kAskDelete, shell::Buttons::OkCancel) != shell::kAnswerOk)
        return;
    if (refuseDamagedStore())
        return;
    const accounts::Entry shown = listedEntry(*主界面_超级列表框, row);
    accounts::Outcome deleted;
    {
        shell::StoreAction action;
        deleted = accounts::deleteEntry(主界面_外部数据库, utf8(signedInUser_), shown);
        // A store that could not be used would only fail the reload too: the list stays.
        if (!accounts::isStoreProblem(deleted))
            reloadEntryList();
        reopen();
    }
    if (accounts::isStoreProblem(deleted))
        tellProblem(accounts::storeFailure(deleted));
    else if (deleted != accounts::Outcome::Done)
        tell(told(deleted, shell::Action::DeleteEntry, storePath_));
}

void MainWindow::deleteAllEntries()
{
    if (tell(kAskDeleteAll, shell::Buttons::OkCancel) != shell::kAnswerOk)
        return;
    if (refuseDamagedStore())
        return;
    accounts::Outcome deleted;
    {
        shell::StoreAction action;
        deleted = accounts::deleteAllEntries(主界面_外部数据库, utf8(signedInUser_));
        reopen();
    }
    if (accounts::isStoreProblem(deleted)) {
        tellProblem(accounts::storeFailure(deleted));
        return;
    }
    // An empty list is no failure: there was simply nothing to delete.
    tell(told(deleted, shell::Action::DeleteAllEntries, storePath_));
    reloadEntryList();
}

void MainWindow::openPasswordPanel()
{
    if (tell(kAskChange, shell::Buttons::OkCancel) != shell::kAnswerOk)
        return;
    enterPanelState(主界面_更改口令图片框1, 主界面_更改口令密码编辑框1);
}

void MainWindow::changePassword()
{
    const std::string password = utf8(主界面_更改口令密码编辑框1->text());
    const std::string repeated = utf8(主界面_更改口令密码编辑框2->text());
    // The same checks as the administration window, so nobody locks themselves out.
    const accounts::Outcome check = accounts::checkNewPassword(password, repeated);
    if (check == accounts::Outcome::PasswordsDiffer) {
        tell(told(check, shell::Action::ChangePassword, storePath_));
        主界面_更改口令密码编辑框1->clear();
        主界面_更改口令密码编辑框2->clear();
        主界面_更改口令密码编辑框1->setFocus();
        return;
    }
    if (check == accounts::Outcome::EmptyPassword) {
        tell(told(check, shell::Action::ChangePassword, storePath_));
        主界面_更改口令密码编辑框1->setFocus();
        return;
    }
    // Text can reach the boxes past their limit; a password the login box cannot take locks out.
    if (!shell::fitsTypingLimit(主界面_更改口令密码编辑框1->text())) {
        tell(shell::passwordTooLongText());
        主界面_更改口令密码编辑框1->clear();
        主界面_更改口令密码编辑框2->clear();
        主界面_更改口令密码编辑框1->setFocus();
        return;
    }
    if (refuseDamagedStore())
        return;
    accounts::Outcome set;
    {
        shell::StoreAction action;
        set = accounts::setPassword(主界面_外部数据库, utf8(signedInUser_), password, repeated);
        reopen();
    }
    if (accounts::isStoreProblem(set)) {
        tellProblem(accounts::storeFailure(set));
        return;
    }
    tell(told(set, shell::Action::ChangePassword, storePath_));
    if (set != accounts::Outcome::Done)
        return;
    leavePanelState(主界面_更改口令图片框1);
    reloadEntryList();
}

void MainWindow::closePasswordPanel()
{
    leavePanelState(主界面_更改口令图片框1);
    主界面_更改口令密码编辑框1->clear();
    主界面_更改口令密码编辑框2->clear();
}

void MainWindow::goBack()
{
    shell::StoreAction action;
    主界面_外部数据库.close();
    // The user has left the book: a protected book's key is wiped now, not at the next sign-in.
    accounts::signOut();
    // Destroying raises no close request, so the program goes on.
    shell::destroyWindow(this);
    if (link_.comeBack)
        link_.comeBack();
}

QString guidePagePath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/guide/index.html");
    if (QFileInfo::exists(beside))
        return beside;
    return QString::fromUtf8(VORBEL_INSTALLED_GUIDE);
}

QString guideUnopenedText(const QString& path)
{
    return QStringLiteral("无法启动浏览器。使用说明在此文件中，请用浏览器打开：\n%1").arg(QDir::toNativeSeparators(path));
}

void MainWindow::openInvitationPage()
{
    const QString page = guidePagePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        tell(guideUnopenedText(page));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Nothing asked, no connection closed: the process ends here.
    shell::endProgram();
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc reaches here from every control, edit boxes included, as they leave it unhandled.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    // Docked along the bottom across the whole width.
    状态条1->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
    QWidget::resizeEvent(event);
}

}  // namespace book
