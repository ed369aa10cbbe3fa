// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's two layout timers and its size rule, driving widgets it is given.
#pragma once

#include "book/layout_rules.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>

class QAbstractItemView;
class QHeaderView;
class QWidget;

namespace book {

// The widgets the timers read and move; all belong to the main window.
struct LayoutControls {
    QWidget* window = nullptr;
    QAbstractItemView* list = nullptr;                        // 主界面_超级列表框
    std::array<QWidget*, SideButtonCount> buttons{};         // in SideButton order
    std::array<QWidget*, PanelCount> panels{};               // in Panel order
    // The window's own timer controls; made here when not given.
    QTimer* columnTimer = nullptr;                           // 时钟1
    QTimer* layoutTimer = nullptr;                           // 测定位置
};

// Keeps the list's columns in proportion and takes the cursor sample (时钟1), places the list,
// side buttons and panels (测定位置), and snaps a too small window back (size rule). Each tick
// writes only what differs from the widget's current state, so a column dragged by the user is
// put back on the next tick. The cursor sample and the client size as text are kept here, not
// in hidden controls of the window: nothing but these timers and the copy menu reads them.
//
// A timer runs only while something it reads can change, and stops after a tick that changed
// nothing: an idle window never wakes up. The column timer wakes when the list is resized, a
// column is resized (a drag of the header divider), the window moves, or a pop-up menu opens
// over the list (it then runs while the menu is up, keeping the cursor sample current). The
// layout timer wakes when the window is resized or a panel is shown or hidden, and keeps running
// while the window's frame is below the size rule's limits.
class LayoutTimers : public QObject {
    Q_OBJECT
public:
    // Lives as long as the window, a child of it. The timers first run at the window's first show
    // (at once if it is already shown).
    explicit LayoutTimers(const LayoutControls& controls);

    static constexpr int kTickMs = 10;  // the fastest period the platform really delivers
    // While the window stays too small, the size rule asks again after this many layout ticks.
    static constexpr int kSizeRuleRepeatTicks = 10;

    void columnTick();
    void layoutTick();
    // Runs both ticks' work until a pass changes nothing: the layout the timers would reach,
    // at once (the main window calls it before its first show, so its first frame is final).
    void settle();
    // Takes the cursor sample. Asking for the cursor is a round trip to the X server, so
    // the column tick takes it only while a pop-up menu is up; whoever reads the sample (the
    // copy menu) takes it first, so it is current whenever it is read.
    void takeCursorSample();
    void applySizeRule();

    // Last computed widths; the copy entry's zones use the short width.
    const ColumnWidths& columns() const { return columns_; }
    int shortColumnWidth() const { return columns_.shortWidth; }
    // The cursor's x from the window's left edge plus 8, as text; empty until first taken.
    const QString& cursorSample() const { return cursorSample_; }
    // The client size as text, as the last layout tick wrote it.
    const QString& clientWidthText() const { return clientWidthText_; }
    const QString& clientHeightText() const { return clientHeightText_; }

    QTimer* columnTimer() const { return 时钟1; }
    QTimer* layoutTimer() const { return 测定位置; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startTimers();
    void wake(QTimer* timer);
    bool placeColumns();
    bool placeControls();
    void repeatRefusedSizeRule();
    bool frameTooSmall() const;

    LayoutControls c_;
    QHeaderView* header_ = nullptr;
    QTimer* 时钟1;
    QTimer* 测定位置;
    ColumnWidths columns_;
    QString cursorSample_;      // 复制标签1: the cursor sample as last taken
    // The layout reads the list's size back from these texts. A tick that changes one counts as
    // a change, so the layout timer runs on for another tick.
    QString clientWidthText_;   // 编辑框1: the client width as the layout timer last saw it
    QString clientHeightText_;  // 编辑框2: the client height as the layout timer last saw it
    bool inSizeRule_ = false;
    int ticksSinceSizeRule_ = kSizeRuleRepeatTicks;
    bool started_ = false;
    QObject* watchedWindowHandle_ = nullptr;
};

// The column header of a report list (tree or table view), or null.
QHeaderView* listHeader(QAbstractItemView* list);

}  // namespace book
