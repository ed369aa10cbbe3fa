// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace shell {

QMimeData* secretText(const QString& text)
{
    // The caller owns the new object until it goes to the clipboard, which takes ownership of it
    // in setMimeData.
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QLatin1String(kPasswordHintFormat), QByteArray(kPasswordHintSecret));
    return data;
}

void copySecret(const QString& text)
{
    // Plain text and the hint travel as one object, so a reader sees the two together.
    QGuiApplication::clipboard()->setMimeData(secretText(text));
}

}  // namespace shell
