// SPDX-License-Identifier: GPL-3.0-or-later
// Copying from the entry list: the right-click menu "列表框右击" with its copy, change and
// delete entries, and Ctrl with a key copying every selected row.
#pragma once

#include "book/copying_rules.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractItemView;
class QKeyEvent;

namespace book {

struct CopyingHooks {
    std::function<int()> shortColumnWidth;  // last short column width of the column timer
    std::function<QString()> cursorSample;  // the cursor sample, brought up to date first
    std::function<void()> changeEntry;      // "更改内容": same as the side button
    std::function<void()> deleteEntry;      // "删除内容": same as the side button
};

class EntryCopier : public QObject {
    Q_OBJECT
public:
    // The zones come from hooks.cursorSample, asked afresh at each read.
    EntryCopier(QAbstractItemView* list, CopyingHooks hooks);

    // Right click in the list: caption from the zone, entries enabled only with a selected row,
    // and a fresh menu just below and right of the cursor.
    void rightClick();
    // The copy entry was chosen: the zone is worked out again from the sample as it is now.
    void copyCell();
    // Every selected row, in list order, onto the clipboard (the empty text without any).
    void copyRows();

    int firstSelectedRow() const;
    QString cellText(int row, int column) const;

    QAction* copyEntry() { return &copyEntry_; }
    QAction* changeEntry() { return &changeEntry_; }
    QAction* deleteEntry() { return &deleteEntry_; }
    // The menu of the last right click, while it exists.
    QMenu* menu() const { return menu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int sampleZone();
    bool keyDown(QKeyEvent* event);

    QAbstractItemView* list_;
    CopyingHooks hooks_;
    QAction copyEntry_;
    QAction changeEntry_;
    QAction deleteEntry_;
    QPointer<QMenu> menu_;
};

}  // namespace book
