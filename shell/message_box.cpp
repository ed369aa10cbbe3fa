#include "shell/message_box.h"

#include <QMessageBox>
#include <QPushButton>

namespace shell {

int messageBox(const QString& text, Buttons buttons)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："), text, QMessageBox::NoButton, nullptr);
    box.setObjectName(QLatin1String(kMessageBoxObjectName));
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    QPushButton* cancel = nullptr;
    if (buttons == Buttons::OkCancel) {
        cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("cancel"));
        // Esc and the close box land on the escape button.
        box.setEscapeButton(cancel);
    } else {
        box.setEscapeButton(ok);
    }
    box.setDefaultButton(ok);
    box.exec();
    return (cancel != nullptr && box.clickedButton() != ok) ? kAnswerCancel : kAnswerOk;
}

}  // namespace shell
