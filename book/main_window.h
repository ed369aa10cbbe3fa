// The signed-in user's account book.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace book {

// What the main window needs of the login window, which hides while the book is open.
struct LoginLink {
    // Text of the login window's user-name box: the signed-in user, read at every list load.
    std::function<QString()> userName;
    // "返回": opens the login window's connection, empties its two boxes, focuses the
    // user-name box and shows it again.
    std::function<void()> comeBack;
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(const QString& programDir, LoginLink link);
    ~MainWindow() override;
};

}  // namespace book
