// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/message_box.h"

#include "shell/window_layer.h"

#include <QGridLayout>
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
    // A short text makes a box so narrow that the title bar has no room left for the caption.
    // QMessageBox ignores a minimum width; a spacer across its layout is kept.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(kMessageBoxMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // Centred by its frame like every window, not by Qt's guess at the frame.
    box.adjustSize();
    centreOnScreen(&box);
    box.exec();
    return (cancel != nullptr && box.clickedButton() != ok) ? kAnswerCancel : kAnswerOk;
}

}  // namespace shell
