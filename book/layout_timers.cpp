// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/layout_timers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTreeView>
#include <QWidget>
#include <QWindow>

namespace book {

QHeaderView* listHeader(QAbstractItemView* list)
{
    if (auto* tree = qobject_cast<QTreeView*>(list))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(list))
        return table->horizontalHeader();
    return nullptr;
}

namespace {

bool setIfChanged(QString& kept, const QString& text)
{
    if (kept == text)
        return false;
    kept = text;
    return true;
}

bool moveIfChanged(QWidget* w, const QPoint& pos)
{
    if (!w || w->pos() == pos)
        return false;
    w->move(pos);
    return true;
}

// More passes than a layout ever needs: each moves the list most of the way to its resting width.
constexpr int kSettlePasses = 64;

}  // namespace

LayoutTimers::LayoutTimers(const LayoutControls& controls)
    : QObject(controls.window),
      c_(controls),
      header_(listHeader(controls.list)),
      时钟1(controls.columnTimer ? controls.columnTimer : new QTimer(this)),
      测定位置(controls.layoutTimer ? controls.layoutTimer : new QTimer(this))
{
    setObjectName(QStringLiteral("layout_timers"));
    时钟1->setObjectName(QStringLiteral("时钟1"));
    测定位置->setObjectName(QStringLiteral("测定位置"));
    // A stretching last section or a minimum section size would fight the computed widths on
    // every tick (a narrow list gives columns 0 or 1 pixel wide).
    if (header_) {
        header_->setStretchLastSection(false);
        header_->setMinimumSectionSize(0);
    }
    for (QTimer* t : {时钟1, 测定位置}) {
        t->setInterval(kTickMs);
        t->setTimerType(Qt::CoarseTimer);
    }
    connect(时钟1, &QTimer::timeout, this, &LayoutTimers::columnTick);
    connect(测定位置, &QTimer::timeout, this, &LayoutTimers::layoutTick);
    if (c_.window)
        c_.window->installEventFilter(this);
    if (c_.list)
        c_.list->installEventFilter(this);
    for (QWidget* panel : c_.panels)
        if (panel)
            panel->installEventFilter(this);
    // A drag of a header divider: the column is put back on the next tick.
    if (header_)
        connect(header_, &QHeaderView::sectionResized, this, [this] { wake(时钟1); });
    // The first ticks come once the window shows, so it opens in its initial layout.
    if (!c_.window || c_.window->isVisible())
        startTimers();
}

void LayoutTimers::startTimers()
{
    started_ = true;
    wake(时钟1);
    wake(测定位置);
}

void LayoutTimers::wake(QTimer* timer)
{
    // start() on a running timer would restart its period and put the next tick off.
    if (started_ && !timer->isActive())
        timer->start();
}

bool LayoutTimers::placeColumns()
{
    if (!c_.list)
        return false;
    bool changed = false;
    columns_ = columnWidths(c_.list->width());
    if (header_) {
        const int widths[] = {columns_.shortWidth, columns_.shortWidth, columns_.noteWidth};
        for (int i = 0; i < 3 && i + 1 < header_->count(); ++i) {
            if (header_->sectionSize(i + 1) != widths[i]) {
                header_->resizeSection(i + 1, widths[i]);
                changed = true;
            }
        }
    }
    return changed;
}

void LayoutTimers::columnTick()
{
    const bool changed = placeColumns();
    const bool menuUp = QApplication::activePopupWidget() != nullptr;
    if (menuUp)
        takeCursorSample();
    else if (!changed)
        时钟1->stop();
}

void LayoutTimers::takeCursorSample()
{
    if (c_.window)
        setIfChanged(cursorSample_, book::cursorSample(QCursor::pos().x(), c_.window->frameGeometry().x()));
}

void LayoutTimers::layoutTick()
{
    if (!c_.window || !c_.list) {
        测定位置->stop();
        return;
    }
    repeatRefusedSizeRule();
    if (!placeControls() && !frameTooSmall())
        测定位置->stop();
}

void LayoutTimers::settle()
{
    for (int pass = 0; pass < kSettlePasses; ++pass) {
        const bool placed = c_.window && c_.list && placeControls();
        if (!placeColumns() && !placed)
            break;
    }
}

bool LayoutTimers::placeControls()
{
    bool changed = false;
    LayoutInput in;
    in.clientWidth = c_.window->width();
    in.clientHeight = c_.window->height();
    in.listWidth = c_.list->width();
    changed |= setIfChanged(clientWidthText_, numberText(in.clientWidth));
    changed |= setIfChanged(clientHeightText_, numberText(in.clientHeight));
    in.widthText = clientWidthText_;
    in.heightText = clientHeightText_;
    for (int i = 0; i < SideButtonCount; ++i)
        in.buttonWidths[i] = c_.buttons[i] ? c_.buttons[i]->width() : 0;
    for (int i = 0; i < PanelCount; ++i)
        in.panelSizes[i] = c_.panels[i] ? c_.panels[i]->size() : QSize();

    const LayoutOutput out = book::layoutTick(in);
    for (int i : {AddButton, DeleteButton, DeleteAllButton, BackButton, PasswordButton, ChangeButton}) {
        if (QWidget* b = c_.buttons[i])
            changed |= moveIfChanged(b, QPoint(out.buttonLefts[i], b->y()));
    }
    for (int i = 0; i < PanelCount; ++i)
        changed |= moveIfChanged(c_.panels[i], out.panelPositions[i]);
    if (c_.list->size() != out.listSize) {
        c_.list->resize(out.listSize);
        changed = true;
    }
    return changed;
}

bool LayoutTimers::frameTooSmall() const
{
    QWindow* win = c_.window ? c_.window->windowHandle() : nullptr;
    return win && !c_.window->isMinimized() && sizeRule(win->frameGeometry().size()).has_value();
}

void LayoutTimers::applySizeRule()
{
    QWidget* w = c_.window;
    if (!w || inSizeRule_ || w->isMinimized())
        return;
    // The limits are on the outer frame; the frame's extra over the client area stays as it is.
    // Sizes come from the platform window: the widget takes a size it asked for as granted
    // before the window manager has answered, and a manager may refuse it while the user drags.
    QWindow* win = w->windowHandle();
    const QSize frame = win ? win->frameGeometry().size() : w->frameGeometry().size();
    const std::optional<QSize> snap = sizeRule(frame);
    if (!snap)
        return;
    inSizeRule_ = true;
    const QSize client = *snap - (frame - (win ? win->geometry().size() : w->size()));
    if (win)
        win->resize(client);
    else
        w->resize(client);
    inSizeRule_ = false;
    ticksSinceSizeRule_ = 0;
}

void LayoutTimers::repeatRefusedSizeRule()
{
    // A manager that refused the size during a drag says nothing more once the drag ends.
    if (ticksSinceSizeRule_ < kSizeRuleRepeatTicks) {
        ++ticksSinceSizeRule_;
        return;
    }
    if (frameTooSmall())
        applySizeRule();
}

bool LayoutTimers::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == c_.window) {
        if (type == QEvent::Resize) {
            applySizeRule();
            wake(测定位置);
            wake(时钟1);
        } else if (type == QEvent::Move) {
            wake(时钟1);
        } else if (type == QEvent::Show) {
            // The platform window exists now. Its own size events arrive before the widget's,
            // and a window manager's answer may reach only the platform window.
            if (QWindow* win = c_.window->windowHandle(); win && win != watchedWindowHandle_) {
                win->installEventFilter(this);
                watchedWindowHandle_ = win;
            }
            if (!started_)
                startTimers();
        }
    } else if (watched == watchedWindowHandle_) {
        if (type == QEvent::Resize || type == QEvent::WindowStateChange)
            wake(测定位置);
    } else if (watched == c_.list) {
        if (type == QEvent::Resize)
            wake(时钟1);
        // The copy menu is a child of the list, polished as it pops up.
        else if (type == QEvent::ChildPolished && qobject_cast<QMenu*>(static_cast<QChildEvent*>(event)->child()))
            wake(时钟1);
    } else if (type == QEvent::Show || type == QEvent::Hide) {
        wake(测定位置);  // a panel
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace book
