// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's layout as plain functions of numbers and texts: column widths, the cursor
// sample, one layout tick and the size rule. The timers in book/layout_timers.h apply them.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <optional>

namespace book {

// Reals become integers by truncation toward zero; NaN reads as 0 and values beyond the int
// range stick at its ends, so no input is undefined behaviour.
int truncated(double value);

// Decimal form with up to 13 significant digits, as "%.13g" in the C locale.
QString numberText(double value);

// The leading decimal number of a text (blanks before it skipped, whatever follows ignored);
// an empty text, or one that does not start with a number, reads as 0.
double numberOf(const QString& text);

// Widths of the three visible columns for a list `listWidth` wide.
struct ColumnWidths {
    int unit = 0;        // a third of the list, truncated
    int shortWidth = 0;  // columns 1 and 2
    int noteWidth = 0;   // column 3
};
ColumnWidths columnWidths(int listWidth);

// The cursor sample: cursor x relative to the main window's frame, less 8, as text.
QString cursorSample(int cursorScreenX, int frameLeft);

// Side buttons in the order the layout tick reads them.
enum SideButton { AddButton, DeleteButton, DeleteAllButton, BackButton, ChangeButton,
                  PasswordButton, SideButtonCount };
enum Panel { AddPanel, ChangePanel, PasswordPanel, PanelCount };

// What one layout tick reads. The two texts are the client width and height as text, as this
// tick wrote them (numberText of each).
struct LayoutInput {
    int clientWidth = 0;
    int clientHeight = 0;
    int listWidth = 0;
    std::array<int, SideButtonCount> buttonWidths{};
    std::array<QSize, PanelCount> panelSizes{};
    QString widthText;
    QString heightText;
};

struct LayoutOutput {
    std::array<int, SideButtonCount> buttonLefts{};
    std::array<QPoint, PanelCount> panelPositions{};
    QSize listSize;
};

LayoutOutput layoutTick(const LayoutInput& in);

// Frame sizes below these snap back to kSnapFrameSize.
inline constexpr int kMinFrameWidth = 549;
inline constexpr int kMinFrameHeight = 361;
inline constexpr QSize kSnapFrameSize{557, 410};

// The frame size the size rule sets, or nothing when `frame` is acceptable.
std::optional<QSize> sizeRule(QSize frame);

}  // namespace book
