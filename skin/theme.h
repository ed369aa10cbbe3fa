// SPDX-License-Identifier: GPL-3.0-or-later
// A skin theme: the colours, fonts and borders of one skin, and the style sheet drawn from it.
#pragma once

#include <QColor>
#include <QString>

namespace skin {

struct Theme {
    QString name;
    QColor window;                          // window and dialog background
    QColor accent;                          // focus and hover borders
    QColor buttonTop, buttonBottom;         // button face, as a vertical gradient
    QColor buttonText, buttonBorder;
    QColor hoverTop, hoverBottom;
    QColor pressed;
    int radius = 0;                         // button corner radius in pixels
    QColor disabledFace, disabledText;
    QColor selection, selectionText;        // lists and edit boxes
    QColor listAlternate, listGrid;
    QColor headerFace, headerText, headerBorder;
    QColor groupBorder;
    QColor statusSeparator;
    QColor menuFace, menuText, menuBorder;
    QColor menuSelection, menuSelectionText;
    QColor scrollTrack, scrollHandle;
    QColor tipFace, tipText;
    int fontPixels = 12;
    QString fontFamily;
};

// Reads a theme in the text format described in skin/README.md. On failure returns false and
// says why in *error (line number and reason).
bool parseTheme(const QByteArray& data, Theme* theme, QString* error);

// The application style sheet for a theme: widget classes only, never a colour or face on a
// class whose look the windows fix (labels, edit boxes, status bars, group box fills).
QString styleSheet(const Theme& theme);

// WCAG contrast ratio of two colours, 1 to 21.
double contrast(const QColor& a, const QColor& b);

}  // namespace skin
