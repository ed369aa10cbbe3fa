// SPDX-License-Identifier: GPL-3.0-or-later
// Counts the moves and resizes a widget goes through, to show an idle tick changes nothing.
#pragma once

#include <QEvent>
#include <QObject>

namespace testsupport {

class ChangeCounter : public QObject {
public:
    int changes = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Move || e->type() == QEvent::Resize)
            ++changes;
        return false;
    }
};

}  // namespace testsupport
