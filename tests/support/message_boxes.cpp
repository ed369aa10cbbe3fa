// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/message_boxes.h"

#include "shell/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace testsupport {

// Sets a 2 ms timer that keeps running while the program sits in a message box's own event loop,
// so each box opened with exec() is answered from inside that loop.
MessageBoxes::MessageBoxes()
{
    // Boxes run nested loops; a timer keeps firing inside them.
    timer_.setInterval(2);
    connect(&timer_, &QTimer::timeout, this, &MessageBoxes::poll);
    timer_.start();
}

MessageBoxes::~MessageBoxes() = default;

QStringList MessageBoxes::texts() const
{
    QStringList out;
    for (const SeenBox& b : seen_) out << b.text;
    return out;
}

// Answers at most one box per tick: the first visible top-level QMessageBox with the shell's
// object name that is not yet marked "answered". The mark stops a box that stays visible until the
// click is processed from being recorded twice.
void MessageBoxes::poll()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible() || box->objectName() != QLatin1String(shell::kMessageBoxObjectName)
            || box->property("answered").toBool())
            continue;
        box->setProperty("answered", true);
        auto* cancel = box->findChild<QPushButton*>(QStringLiteral("cancel"));
        seen_.append({box->text(), box->windowTitle(), cancel != nullptr});
        // Queued answers are used front first, and OK is the answer once the queue is empty.
        // Cancel is pressed only when it was asked for and the box has a "cancel" button;
        // otherwise the "ok" button is clicked.
        const int answer = answers_.isEmpty() ? shell::kAnswerOk : answers_.takeFirst();
        QPushButton* button = (answer == shell::kAnswerCancel && cancel)
                                  ? cancel
                                  : box->findChild<QPushButton*>(QStringLiteral("ok"));
        button->click();
        return;
    }
}

}  // namespace testsupport
