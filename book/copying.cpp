// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/copying.h"

#include "book/layout_rules.h"
#include "shell/secret_clipboard.h"
#include "shell/window_layer.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace book {

EntryCopier::EntryCopier(QAbstractItemView* list, CopyingHooks hooks)
    : QObject(list),
      list_(list),
      hooks_(std::move(hooks)),
      copyEntry_(QStringLiteral("复制")),
      changeEntry_(QStringLiteral("更改内容")),
      deleteEntry_(QStringLiteral("删除内容"))
{
    setObjectName(QStringLiteral("entry_copier"));
    for (QAction* a : {&copyEntry_, &changeEntry_, &deleteEntry_})
        a->setParent(this);
    connect(&copyEntry_, &QAction::triggered, this, &EntryCopier::copyCell);
    // Change and delete only pass the click on to the hooks; when a hook is unset, its entry does
    // nothing when chosen.
    connect(&changeEntry_, &QAction::triggered, this, [this] {
        if (hooks_.changeEntry)
            hooks_.changeEntry();
    });
    connect(&deleteEntry_, &QAction::triggered, this, [this] {
        if (hooks_.deleteEntry)
            hooks_.deleteEntry();
    });
    // The view takes keys itself; right clicks land on its viewport (or bubble up from the header).
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
}

// Reads the zone that the cursor sample points at. An unset sample hook gives the empty text,
// which reads as 0 and so as no zone. An unset width hook counts the short columns as 0 wide.
int EntryCopier::sampleZone()
{
    const double x = numberOf(hooks_.cursorSample ? hooks_.cursorSample() : QString());
    const int s = hooks_.shortColumnWidth ? hooks_.shortColumnWidth() : 0;
    return copyZone(x, s, list_->width());
}

void EntryCopier::rightClick()
{
    // No zone leaves the caption of the last zone hit.
    const QString caption = copyCaption(sampleZone());
    if (!caption.isEmpty())
        copyEntry_.setText(caption);
    // All three entries need a row to act on, so with nothing selected the menu still opens, but
    // greyed out.
    const bool any = firstSelectedRow() != -1;
    for (QAction* a : {&copyEntry_, &changeEntry_, &deleteEntry_})
        a->setEnabled(any);

    // Only one menu exists at a time. A menu still open from an earlier click is hidden and freed
    // later, while the shared actions stay with the copier.
    if (menu_) {
        menu_->hide();
        menu_->deleteLater();
    }
    menu_ = new QMenu(list_);
    menu_->setObjectName(QStringLiteral("列表框右击"));
    menu_->addAction(&copyEntry_);
    menu_->addAction(&changeEntry_);
    menu_->addAction(&deleteEntry_);
    menu_->popup(QCursor::pos() + QPoint(3, 3));
}

void EntryCopier::copyCell()
{
    // The zone is read again here rather than taken from the caption, so the copied column follows
    // the sample at the moment of the click. No zone copies nothing.
    const int zone = sampleZone();
    if (zone == 0)
        return;
    const QString text = cellText(firstSelectedRow(), zone);
    if (zone == 2)  // the password column
        shell::copySecret(text);
    else
        QGuiApplication::clipboard()->setText(text);
}

namespace {

// Row numbers of the selected cells directly under the view's root. A row selected whole gives one
// index per column, so the list is sorted and duplicates dropped: cells in rows 5, 2, 5 give 2, 5.
QList<int> selectedRows(const QAbstractItemView* list)
{
    QList<int> rows;
    if (const QItemSelectionModel* sel = list->selectionModel()) {
        for (const QModelIndex& i : sel->selectedIndexes()) {
            if (i.parent() == list->rootIndex())
                rows << i.row();
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}  // namespace

int EntryCopier::firstSelectedRow() const
{
    const QList<int> rows = selectedRows(list_);
    return rows.isEmpty() ? -1 : rows.first();
}

QString EntryCopier::cellText(int row, int column) const
{
    // With no model, or the -1 of no selection, the result is the empty text. A row or column
    // beyond the model gives an invalid index, whose data also reads as empty.
    const QAbstractItemModel* model = list_->model();
    if (!model || row < 0)
        return {};
    return model->index(row, column, list_->rootIndex()).data(Qt::DisplayRole).toString();
}

void EntryCopier::copyRows()
{
    QList<RowTexts> rows;
    // Only columns 1 to 3 are copied; the number in column 0 is left out.
    for (int r : selectedRows(list_))
        rows.append({cellText(r, 1), cellText(r, 2), cellText(r, 3)});
    // Every row holds a password.
    shell::copySecret(rowsText(rows));
}

bool EntryCopier::keyDown(QKeyEvent* event)
{
    // Any key that passes the modifier rule copies the rows, whether or not the event is then
    // consumed below.
    if (!keyCopiesRows(shell::modifierBits(*event)))
        return false;
    copyRows();
    // The view would copy its current cell over the rows on the platform's copy key; every other
    // key goes on to the list as usual.
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        return true;
    }
    return false;
}

bool EntryCopier::eventFilter(QObject* watched, QEvent* event)
{
    // Keys are taken only from the view itself, and right clicks from the view or its viewport;
    // every other event goes on unchanged.
    if (event->type() == QEvent::KeyPress && watched == list_)
        return keyDown(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::ContextMenu && (watched == list_ || watched == list_->viewport())) {
        rightClick();
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace book
