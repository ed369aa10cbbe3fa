#include "book/main_window.h"

namespace book {

// Placeholder until the entry list lands.
MainWindow::MainWindow(const QString& programDir, LoginLink link)
{
    Q_UNUSED(programDir);
    Q_UNUSED(link);
    setWindowTitle(QStringLiteral("Vorbel账号管家--V5.0"));
}

MainWindow::~MainWindow() = default;

}  // namespace book
