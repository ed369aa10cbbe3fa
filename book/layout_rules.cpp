// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/layout_rules.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace book {

// Truncates toward zero and clamps: -2.7 gives -2, 3e9 gives INT_MAX, and NaN gives 0.
int truncated(double value)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(t);
}

QString numberText(double value)
{
    // to_chars never looks at the process locale, which QApplication sets from the environment.
    char buf[64];
    // Thirteen significant digits in general form: 0.1 + 0.2 prints as "0.3", and 1e20 switches to
    // "1e+20".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 13);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

double numberOf(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    // Skips spaces and the control characters from tab to carriage return, then one sign. So "
    // -12.5px" reads -12.5 and "-.5" reads -0.5, while "." and "--5" read 0.
    while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Only digits may start the number: from_chars would also take "inf", "nan" or a second sign.
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (p == end || !(isDigit(*p) || (*p == '.' && p + 1 != end && isDigit(p[1]))))
        return 0.0;
    double value = 0.0;
    const auto res = std::from_chars(p, end, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large reads as infinite, too small as 0, as strtod would.
        value = 0.0;
        // On overflow the exponent's sign decides: "1e999" reads as infinity, "1e-999" as 0.
        for (const char* q = p; q != res.ptr; ++q) {
            if (*q == 'e' || *q == 'E') {
                value = (q + 1 != res.ptr && q[1] == '-') ? 0.0
                                                          : std::numeric_limits<double>::infinity();
                break;
            }
        }
    } else if (res.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

ColumnWidths columnWidths(int listWidth)
{
    ColumnWidths w;
    // A list 600 wide gives unit 200, short columns of 160 and a note column of 280.
    w.unit = truncated(listWidth / 3.0);
    w.shortWidth = truncated(w.unit * 0.8);
    w.noteWidth = truncated(w.unit * 1.4);
    return w;
}

QString cursorSample(int cursorScreenX, int frameLeft)
{
    // Screen x 500 in a frame whose left is 100 gives "392".
    return numberText(double(cursorScreenX) - double(frameLeft) - 8.0);
}

LayoutOutput layoutTick(const LayoutInput& in)
{
    LayoutOutput out;
    const double W = in.clientWidth;
    const double L = in.listWidth;
    // Buttons centre on the middle of the space right of the list, with their width divided by 2.5
    // rather than 2. With client width 800, list width 480 and button width 100, left = 640 - 40 =
    // 600.
    const double centre = L + (W - L) / 2.0;
    for (int i = 0; i < SideButtonCount; ++i)
        out.buttonLefts[i] = truncated(centre - in.buttonWidths[i] / 2.5);
    for (int i = 0; i < PanelCount; ++i) {
        out.panelPositions[i] = QPoint(truncated(W / 2.0 - in.panelSizes[i].width() / 2.0),
                                       truncated(in.clientHeight / 2.0 - in.panelSizes[i].height() / 2.0));
    }
    const double a = out.buttonLefts[AddButton];
    const double n = numberOf(in.widthText);
    const double h = numberOf(in.heightText);
    // The width text cancels out: with a at 300 and n at 800, (800 - 500) * 0.965 = 289.5,
    // truncated to 289. The height is 90% of the height text.
    out.listSize = QSize(truncated((n - (n - a)) * 0.965), truncated(h * 0.9));
    return out;
}

std::optional<QSize> sizeRule(QSize frame)
{
    // Either side being too small snaps both: 500 by 400 becomes 557 by 410.
    if (frame.width() < kMinFrameWidth || frame.height() < kMinFrameHeight)
        return kSnapFrameSize;
    return std::nullopt;
}

}  // namespace book
