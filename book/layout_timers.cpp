#include "book/layout_timers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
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

void setTextIfChanged(QLineEdit* box, const QString& text)
{
    if (box && box->text() != text)
        box->setText(text);
}

void moveIfChanged(QWidget* w, const QPoint& pos)
{
    if (w && w->pos() != pos)
        w->move(pos);
}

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
    // The first ticks come once the window shows, so it opens in its initial layout.
    if (!c_.window || c_.window->isVisible())
        startTimers();
}

void LayoutTimers::startTimers()
{
    if (!时钟1->isActive())
        时钟1->start();
    if (!测定位置->isActive())
        测定位置->start();
    started_ = true;
}

void LayoutTimers::columnTick()
{
    if (c_.list) {
        columns_ = columnWidths(c_.list->width());
        if (header_) {
            const int widths[] = {columns_.shortWidth, columns_.shortWidth, columns_.noteWidth};
            for (int i = 0; i < 3 && i + 1 < header_->count(); ++i) {
                if (header_->sectionSize(i + 1) != widths[i])
                    header_->resizeSection(i + 1, widths[i]);
            }
        }
    }
    if (QApplication::activePopupWidget())
        takeCursorSample();
}

void LayoutTimers::takeCursorSample()
{
    if (c_.sampleLabel && c_.window) {
        const QString sample = cursorSample(QCursor::pos().x(), c_.window->frameGeometry().x());
        if (c_.sampleLabel->text() != sample)
            c_.sampleLabel->setText(sample);
    }
}

void LayoutTimers::layoutTick()
{
    if (!c_.window || !c_.list)
        return;
    repeatRefusedSizeRule();
    LayoutInput in;
    in.clientWidth = c_.window->width();
    in.clientHeight = c_.window->height();
    in.listWidth = c_.list->width();
    setTextIfChanged(c_.widthBox, numberText(in.clientWidth));
    setTextIfChanged(c_.heightBox, numberText(in.clientHeight));
    widthText_ = c_.widthBox ? c_.widthBox->text() : numberText(in.clientWidth);
    heightText_ = c_.heightBox ? c_.heightBox->text() : numberText(in.clientHeight);
    in.widthText = widthText_;
    in.heightText = heightText_;
    for (int i = 0; i < SideButtonCount; ++i)
        in.buttonWidths[i] = c_.buttons[i] ? c_.buttons[i]->width() : 0;
    for (int i = 0; i < PanelCount; ++i)
        in.panelSizes[i] = c_.panels[i] ? c_.panels[i]->size() : QSize();

    const LayoutOutput out = book::layoutTick(in);
    for (int i : {AddButton, DeleteButton, DeleteAllButton, BackButton, PasswordButton, ChangeButton}) {
        if (QWidget* b = c_.buttons[i])
            moveIfChanged(b, QPoint(out.buttonLefts[i], b->y()));
    }
    for (int i = 0; i < PanelCount; ++i)
        moveIfChanged(c_.panels[i], out.panelPositions[i]);
    if (c_.list->size() != out.listSize)
        c_.list->resize(out.listSize);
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
    QWindow* win = c_.window ? c_.window->windowHandle() : nullptr;
    if (win && !c_.window->isMinimized() && sizeRule(win->frameGeometry().size()))
        applySizeRule();
}

bool LayoutTimers::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == c_.window && event->type() == QEvent::Resize)
        applySizeRule();
    if (watched == c_.window && event->type() == QEvent::Show && !started_)
        startTimers();
    return QObject::eventFilter(watched, event);
}

}  // namespace book
