// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/login_window.h"

#include "accounts/accounts.h"
#include "assets/pixels.h"
#include "shell/files.h"
#include "shell/message_box.h"
#include "shell/outcome_words.h"
#include "shell/store_problem.h"
#include "shell/text936.h"
#include "shell/window_layer.h"
#include "signin/admin_window.h"
#include "signin/new_user_window.h"
#include "signin/star_mask.h"

#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QTimer>

#include <optional>

// Decoded when the program was built: the first frame loads no image decoder.
static QPixmap bannerPicture()
{
    const QImage pixels(reinterpret_cast<const uchar*>(assets::banner.data), assets::banner.width,
                        assets::banner.height, assets::banner.width * 4, QImage::Format_RGB32);
    return QPixmap::fromImage(pixels);
}

namespace signin {

std::string lastUserPath(const shell::DirPath& programDir)
{
    return programDir.file("skin.ini");
}

QString readLastUser(const shell::DirPath& programDir)
{
    // A name is a few bytes; whatever else has taken the file's place is not read whole.
    QByteArray bytes = shell::readSmallFile(lastUserPath(programDir), kLastUserReadLimit);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return shell::fromCodePage936(bytes);
}

void writeLastUser(const shell::DirPath& programDir, const QString& name)
{
    // A link of that name is replaced, so the name never lands in a file it points to.
    shell::replaceFile(lastUserPath(programDir), shell::toCodePage936(name));
}

LoginWindow::LoginWindow(const shell::DirPath& programDir) : programDir_(programDir)
{
    setObjectName(QStringLiteral("登陆窗口"));
    setWindowTitle(QStringLiteral("Vorbel账号管家--V5.0"));
    shell::makeFixedWindow(this, kLoginClientWidth, kLoginClientHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // The skin is on already (the start-up's), so each control is styled once as it is made.
    buildControls();
    shell::closeOnEscape(this);
    shell::centreOnScreen(this);

    // Step 2, the connection, follows the first paint (finishCreation): the store's first keyed
    // open is the slowest step of a start, and the first frame does not need it.
    creationPending_ = true;

    // Steps 3 and 4: the last user name, and then the password is what is missing.
    用户名_编辑框->setText(readLastUser(programDir_));
    if (!用户名_编辑框->text().isEmpty()) 口令_编辑框->setFocus();
    else 用户名_编辑框->setFocus();
}

LoginWindow::~LoginWindow()
{
    // Its completion is posted to this window: the thread ends while the window still exists.
    deriving_.reset();
}

void LoginWindow::buildControls()
{
    // One sheet for the window's white boxes and grey edit boxes: each sheet of its own would be
    // parsed, and its control polished again, on the way to the first frame.
    setStyleSheet(QStringLiteral(
        "QGroupBox { background-color: white; border: 1px solid rgb(213,213,213); margin: 0px; padding: 0px; }"
        "QLineEdit { background-color: rgb(236,236,236); border: 1px solid rgb(160,160,160); color: black; }"));
    auto editBox = [](QLineEdit* box, const QString& accessibleName) {
        box->setAccessibleName(accessibleName);
        shell::limitTyping(box);
    };

    分组框1 = new QGroupBox(this);
    分组框1->setObjectName(QStringLiteral("分组框1"));
    分组框1->setGeometry(-2, -1, 350, 231);

    图片框1 = new shell::PictureBox(分组框1);
    图片框1->setObjectName(QStringLiteral("图片框1"));
    图片框1->setGeometry(-158, 0, 636, 109);
    图片框1->setPicture(bannerPicture());

    分组框2 = new QGroupBox(分组框1);
    分组框2->setObjectName(QStringLiteral("分组框2"));
    分组框2->setGeometry(3, 105, 312, 139);

    const QColor grey(96, 96, 96);
    用户名_透明标签 = new QLabel(QStringLiteral("用户名："), 分组框2);
    用户名_透明标签->setObjectName(QStringLiteral("用户名_透明标签"));
    用户名_透明标签->setGeometry(3, 25, 64, 32);
    shell::makeTransparentLabel(用户名_透明标签, grey, shell::kaitiFont(16));

    用户名_编辑框 = new QLineEdit(分组框2);
    用户名_编辑框->setObjectName(QStringLiteral("用户名_编辑框"));
    用户名_编辑框->setGeometry(78, 28, 140, 26);
    editBox(用户名_编辑框, QStringLiteral("用户名"));

    口令_透明标签 = new QLabel(QStringLiteral("口  令："), 分组框2);
    口令_透明标签->setObjectName(QStringLiteral("口令_透明标签"));
    口令_透明标签->setGeometry(4, 68, 64, 28);
    shell::makeTransparentLabel(口令_透明标签, grey, shell::kaitiFont(16));

    口令_编辑框 = new QLineEdit(分组框2);
    口令_编辑框->setObjectName(QStringLiteral("口令_编辑框"));
    口令_编辑框->setGeometry(78, 70, 140, 26);
    editBox(口令_编辑框, QStringLiteral("口令"));
    maskWithStars(口令_编辑框);

    登陆_按钮 = new QPushButton(QStringLiteral("登陆"), 分组框2);
    登陆_按钮->setObjectName(QStringLiteral("登陆_按钮"));
    登陆_按钮->setGeometry(239, 26, 64, 29);
    登陆_按钮->setAutoDefault(false);

    按钮1 = new QPushButton(QStringLiteral("新建"), 分组框2);
    按钮1->setObjectName(QStringLiteral("按钮1"));
    按钮1->setGeometry(239, 69, 64, 29);
    按钮1->setAutoDefault(false);

    // Inside the window, in the white area below the buttons, so it can be seen and clicked.
    删除用户_超级链接框1 = new shell::LinkLabel(QStringLiteral("管理用户"), this);
    删除用户_超级链接框1->setObjectName(QStringLiteral("删除用户_超级链接框1"));
    删除用户_超级链接框1->setGeometry(225, 204, 88, 24);
    删除用户_超级链接框1->setColours(QColor(0, 0, 255), QColor(128, 0, 0), QColor(51, 153, 255));
    删除用户_超级链接框1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    setTabOrder(用户名_编辑框, 口令_编辑框);
    setTabOrder(口令_编辑框, 登陆_按钮);
    setTabOrder(登陆_按钮, 按钮1);
    setTabOrder(按钮1, 删除用户_超级链接框1);

    shell::refuseSpace(用户名_编辑框);
    shell::onEnter(用户名_编辑框, [this] { signIn(); });
    shell::onEnter(口令_编辑框, [this] { signIn(); });
    shell::onEnter(登陆_按钮, [this] { signIn(); });
    connect(登陆_按钮, &QPushButton::clicked, this, &LoginWindow::signIn);
    connect(按钮1, &QPushButton::clicked, this, &LoginWindow::openNewUserWindow);
    connect(删除用户_超级链接框1, &shell::LinkLabel::leftButtonDown, this, &LoginWindow::openAdministrationWindow);
}

void LoginWindow::firstFrameOut()
{
    if (!creationPending_) return;
    emit firstFrameDone();
    // The key derivation is most of a first open. Until now it would only have slowed the
    // window's making and first paint (another busy thread on few cores); from here it runs
    // beside whatever the frame set going, and the window keeps answering meanwhile.
    deriving_ = std::make_unique<store::keys::DeriveAhead>(
        store::storePath(programDir_.bytes()), store::kDatabasePassword,
        [this] { QMetaObject::invokeMethod(this, &LoginWindow::finishCreation, Qt::QueuedConnection); });
}

void LoginWindow::finishCreation()
{
    if (!creationPending_) return;
    creationPending_ = false;
    // Said already when the frame went out and the derivation began.
    if (!deriving_) emit firstFrameDone();
    // A store that cannot be opened, or only read, is told once, here, at start.
    {
        shell::StoreAction action;
        openConnection();
    }
    const QString storePath = QFile::decodeName(QByteArray::fromStdString(store::storePath(programDir_.bytes())));
    if (!登陆_外部数据库.isOpen() && 登陆_外部数据库.lastFailure() == store::Failure::Busy) shell::messageBox(shell::storeBusyText());
    else if (!登陆_外部数据库.isOpen()) shell::reportStoreUnavailable(storePath);
    else if (登陆_外部数据库.isReadOnly()) shell::reportStoreReadOnly(storePath);
}

bool LoginWindow::event(QEvent* e)
{
    const bool handled = QWidget::event(e);
    if (creationPending_ && !finishQueued_ && (e->type() == QEvent::Paint || e->type() == QEvent::Show)) {
        // After the first paint, once the frame has gone out; a window that is shown but never
        // painted (not exposed on any screen) finishes a little later all the same.
        finishQueued_ = e->type() == QEvent::Paint;
        if (finishQueued_) QTimer::singleShot(0, this, &LoginWindow::firstFrameOut);
        else QTimer::singleShot(500, this, &LoginWindow::finishCreation);
    }
    return handled;
}

void LoginWindow::openConnection()
{
    ++connectionOpens_;
    登陆_外部数据库.open(store::storePath(programDir_.bytes()), store::kDatabasePassword);
}

void LoginWindow::signIn()
{
    // An attempt made before the store was opened waits for it.
    const bool openedNow = creationPending_;
    finishCreation();
    const QString name = 用户名_编辑框->text();
    const QString storePath = QFile::decodeName(QByteArray::fromStdString(store::storePath(programDir_.bytes())));
    std::optional<shell::StoreAction> action(std::in_place);
    // A store that could not be opened before may be back (restored from a copy, say).
    if (!登陆_外部数据库.isOpen() && !openedNow) openConnection();
    const accounts::Outcome check = accounts::checkSignIn(登陆_外部数据库, name.toStdString(), 口令_编辑框->text().toStdString());
    if (accounts::isStoreProblem(check)) {
        // Not knowing is not "no such user": the texts stay for another try.
        const store::Failure failure = 登陆_外部数据库.lastFailure();
        action.reset();
        if (openedNow && !登陆_外部数据库.isOpen()) {
            // The start has just said why.
        } else if (!登陆_外部数据库.isOpen() && failure != store::Failure::Busy) {
            shell::reportStoreUnavailable(storePath);
        } else if (shell::isStoreProblem(failure)) {
            shell::messageBox(shell::storeProblemText(failure, storePath));
        } else {
            shell::messageBox(shell::storeUnreadableText(storePath));
        }
        writeLastUser(programDir_, 用户名_编辑框->text());
        return;
    }
    const auto emptyBothBoxes = [this] {
        用户名_编辑框->clear();
        口令_编辑框->clear();
        用户名_编辑框->setFocus();
    };

    if (check != accounts::Outcome::Done) action.reset();
    switch (check) {
    case accounts::Outcome::NoSuchUser:
    case accounts::Outcome::EmptyName:
        shell::messageBox(shell::outcomeText(check, shell::Action::SignIn, storePath));
        emptyBothBoxes();
        break;
    case accounts::Outcome::WrongPassword:
    case accounts::Outcome::EmptyPassword:
        shell::messageBox(shell::outcomeText(check, shell::Action::SignIn, storePath));
        口令_编辑框->clear();
        口令_编辑框->setFocus();
        break;
    case accounts::Outcome::Done: {
        登陆_外部数据库.close();
        hide();
        const OpenedBook book = openBook_ ? openBook_() : OpenedBook{};
        // A book that could not be read is not shown as an empty one; the texts stay for another try.
        if (shell::isStoreProblem(book.failure)) {
            openConnection();
            show();
            activateWindow();
            action.reset();
            shell::messageBox(shell::storeProblemText(book.failure, storePath));
            break;
        }
        // The password has done its work: it is not kept in the hidden box for the whole session.
        口令_编辑框->clear();
        action.reset();
        if (book.window) book.window->show();
        break;
    }
    default:  // the store's outcomes are told above
        break;
    }
    writeLastUser(programDir_, 用户名_编辑框->text());
    if (用户名_编辑框->text().isEmpty()) 用户名_编辑框->setFocus();
}

void LoginWindow::comeBack()
{
    openConnection();
    用户名_编辑框->clear();
    口令_编辑框->clear();
    show();
    activateWindow();
    用户名_编辑框->setFocus();
}

void LoginWindow::openNewUserWindow()
{
    finishCreation();
    登陆_外部数据库.close();
    shell::runModalDialog(new NewUserWindow(programDir_, [this] { openConnection(); }));
}

void LoginWindow::openAdministrationWindow()
{
    finishCreation();
    登陆_外部数据库.close();
    shell::runModalDialog(new AdminWindow(programDir_, [this] { openConnection(); }));
}

}  // namespace signin
