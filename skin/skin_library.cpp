// SPDX-License-Identifier: GPL-3.0-or-later
// SkinH_EL.dll: reads one theme and draws the whole running program in it.
#include "theme.h"

#include <QApplication>
#include <QByteArray>
#include <QPalette>

#include <algorithm>
#include <cstring>

namespace {

// Window backgrounds, selection and tool tips go into the application palette: a window or
// control that sets its own palette or style sheet keeps what it set.
void applyPalette(const skin::Theme& t)
{
    QPalette p = QApplication::palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, t.window);
        p.setColor(group, QPalette::Highlight, t.selection);
        p.setColor(group, QPalette::HighlightedText, t.selectionText);
    }
    p.setColor(QPalette::Disabled, QPalette::Window, t.window);
    p.setColor(QPalette::ToolTipBase, t.tipFace);
    p.setColor(QPalette::ToolTipText, t.tipText);
    QApplication::setPalette(p);
}

}  // namespace

extern "C" {

// Applies the theme in data[0..length) to the running application. No data applies nothing.
// Answers 0 when a skin was applied, 1 for no data, -1 for a theme that does not read or when
// there is no application to draw.
__attribute__((visibility("default"))) int SkinH_AttachRes(const unsigned char* data, int length,
                                                          const char* /*password*/, int, int, int)
{
    if (data == nullptr || length <= 0)
        return 1;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        return -1;
    skin::Theme theme;
    if (!skin::parseTheme(QByteArray(reinterpret_cast<const char*>(data), length), &theme, nullptr))
        return -1;
    applyPalette(theme);
    app->setStyleSheet(skin::styleSheet(theme));
    return 0;
}

// The style sheet a theme gives, as UTF-8, for tools and tests. Answers its length in bytes
// (copying at most capacity - 1 bytes and a terminating zero into out), or -1 when the theme does
// not read, with the reason in out.
__attribute__((visibility("default"))) int SkinH_StyleSheet(const unsigned char* data, int length, char* out,
                                                           int capacity)
{
    skin::Theme theme;
    QString error;
    QByteArray text;
    int answer;
    if (data != nullptr && length > 0
        && skin::parseTheme(QByteArray(reinterpret_cast<const char*>(data), length), &theme, &error)) {
        text = skin::styleSheet(theme).toUtf8();
        answer = static_cast<int>(text.size());
    } else {
        text = (data == nullptr || length <= 0 ? QStringLiteral("no data") : error).toUtf8();
        answer = -1;
    }
    if (out != nullptr && capacity > 0) {
        const int n = std::min<int>(capacity - 1, static_cast<int>(text.size()));
        std::memcpy(out, text.constData(), static_cast<size_t>(n));
        out[n] = '\0';
    }
    return answer;
}

}  // extern "C"
