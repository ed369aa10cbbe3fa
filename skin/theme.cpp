// SPDX-License-Identifier: GPL-3.0-or-later
#include "theme.h"

#include <QList>
#include <QStringList>

#include <cmath>
#include <map>
#include <vector>

namespace skin {

namespace {

// Line one of every theme must equal this text once trimmed; parseTheme refuses anything else
// before it reads a key.
constexpr const char* kMagic = "VSK1";

// Colours that the windows fix on their own controls; every skin must keep them legible.
const QColor kFixedLabelGrey(96, 96, 96);
// Both colours enter the legibility table only as foregrounds, against the theme's window and
// alternate-row colours, since the theme cannot change these texts.
const QColor kFixedText(0, 0, 0);

// One theme key and the Theme fields its words fill, in order. The number of fields is the exact
// number of colours that key's line must carry, so "header" takes three.
struct ColourKey {
    const char* key;
    std::vector<QColor Theme::*> fields;
};

const std::vector<ColourKey>& colourKeys()
{
    // Built once, on the first call. This order also sets which missing colour key is reported
    // first after name, radius and font.
    static const std::vector<ColourKey> keys = {
        {"window", {&Theme::window}},
        {"accent", {&Theme::accent}},
        {"button", {&Theme::buttonTop, &Theme::buttonBottom}},
        {"button.text", {&Theme::buttonText}},
        {"button.border", {&Theme::buttonBorder}},
        {"button.hover", {&Theme::hoverTop, &Theme::hoverBottom}},
        {"button.pressed", {&Theme::pressed}},
        {"disabled", {&Theme::disabledFace, &Theme::disabledText}},
        {"select", {&Theme::selection, &Theme::selectionText}},
        {"list", {&Theme::listAlternate, &Theme::listGrid}},
        {"header", {&Theme::headerFace, &Theme::headerText, &Theme::headerBorder}},
        {"group", {&Theme::groupBorder}},
        {"status", {&Theme::statusSeparator}},
        {"menu", {&Theme::menuFace, &Theme::menuText, &Theme::menuBorder}},
        {"menu.select", {&Theme::menuSelection, &Theme::menuSelectionText}},
        {"scroll", {&Theme::scrollTrack, &Theme::scrollHandle}},
        {"tip", {&Theme::tipFace, &Theme::tipText}},
    };
    return keys;
}

// Only "#" followed by six hex digits is taken, such as "#1a2B3c". Shorter or named forms that
// QColor would also read, like "#abc", fail the length check and leave *colour as it was.
bool readColour(const QString& word, QColor* colour)
{
    static const QString digits = QStringLiteral("0123456789abcdefABCDEF");
    if (word.size() != 7 || word[0] != u'#')
        return false;
    for (int i = 1; i < 7; ++i)
        if (!digits.contains(word[i]))
            return false;
    *colour = QColor(word);
    return colour->isValid();
}

// Relative luminance: each channel is made linear, then weighted. White gives 1.0 and black 0.0;
// grey (96,96,96) gives about 0.117.
double luminance(const QColor& c)
{
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// Always "#rrggbb" in lower case, with no alpha, which is the form the style sheet and the error
// messages use.
QString css(const QColor& c) { return c.name(QColor::HexRgb); }

}  // namespace

// Argument order does not matter, because the swap puts the lighter colour on top. Equal colours
// give 1 and black on white gives 1.05 / 0.05 = 21. Grey 96 on white gives 1.05 / 0.167, about
// 6.3.
double contrast(const QColor& a, const QColor& b)
{
    double la = luminance(a), lb = luminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// Stops at the first fault. Key lines come first, then keys that are missing, then legibility.
// *theme is written only on success, so a failed read leaves the caller's theme as it was. error
// may be null.
bool parseTheme(const QByteArray& data, Theme* theme, QString* error)
{
    // Always answers false, so each check can end with "return fail(...)".
    auto fail = [error](int line, const QString& why) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(why);
        return false;
    };
    if (data.contains('\0'))
        return fail(0, QStringLiteral("not a text theme"));
    const QStringList lines = QString::fromUtf8(data).split(u'\n');
    if (lines.isEmpty() || lines[0].trimmed() != QLatin1String(kMagic))
        return fail(1, QStringLiteral("missing %1 header").arg(QLatin1String(kMagic)));

    Theme t;
    // Each key maps to the line that gave it. It is used to refuse a second line with the same key
    // and, after the loop, to find the keys that never came.
    std::map<QString, int> seen;
    for (int i = 1; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Only a space divides the key from its words. "window\t#ffffff" is therefore read as one
        // unknown key.
        const int gap = line.indexOf(u' ');
        const QString key = gap < 0 ? line : line.left(gap);
        const QString rest = gap < 0 ? QString() : line.mid(gap + 1).trimmed();
        // Checked before the key's meaning, so a repeated line fails even when it is identical to
        // the first.
        if (seen.count(key))
            return fail(lineNo, QStringLiteral("'%1' given twice").arg(key));
        seen[key] = lineNo;

        if (key == QLatin1String("name")) {
            if (rest.isEmpty())
                return fail(lineNo, QStringLiteral("empty name"));
            t.name = rest;
            continue;
        }
        if (key == QLatin1String("radius")) {
            bool ok = false;
            // toInt needs the whole word to be digits: "3px" fails, and so does a value outside 0
            // to 8.
            t.radius = rest.toInt(&ok);
            if (!ok || t.radius < 0 || t.radius > 8)
                return fail(lineNo, QStringLiteral("radius must be 0 to 8"));
            continue;
        }
        if (key == QLatin1String("font")) {
            // The line has the form "<pixels> <family>", as in "font 12 Noto Sans CJK SC". With no
            // space, left(-1) takes the whole text, so the size may pass while the family comes
            // out empty and fails below.
            const int space = rest.indexOf(u' ');
            bool ok = false;
            t.fontPixels = rest.left(space).toInt(&ok);
            t.fontFamily = space < 0 ? QString() : rest.mid(space + 1).trimmed();
            if (!ok || t.fontPixels < 11 || t.fontPixels > 16)
                return fail(lineNo, QStringLiteral("font size must be 11 to 16 pixels"));
            // The style sheet puts the family inside double quotes without escaping it. A quote,
            // semicolon or brace could end that string or its rule, so these are refused here.
            if (t.fontFamily.isEmpty() || t.fontFamily.contains(u'"') || t.fontFamily.contains(u';')
                || t.fontFamily.contains(u'}'))
                return fail(lineNo, QStringLiteral("bad font family"));
            continue;
        }
        const ColourKey* ck = nullptr;
        for (const ColourKey& c : colourKeys())
            if (key == QLatin1String(c.key))
                ck = &c;
        if (!ck)
            return fail(lineNo, QStringLiteral("unknown key '%1'").arg(key));
        // Runs of spaces between colours are skipped. The count must still match the key's field
        // count exactly.
        const QStringList words = rest.split(u' ', Qt::SkipEmptyParts);
        if (words.size() != static_cast<qsizetype>(ck->fields.size()))
            return fail(lineNo, QStringLiteral("'%1' takes %2 colours").arg(key).arg(ck->fields.size()));
        // Each word goes through the member pointer into its field in list order, and the first
        // bad word ends the read.
        for (size_t w = 0; w < ck->fields.size(); ++w)
            if (!readColour(words[w], &(t.*(ck->fields[w]))))
                return fail(lineNo, QStringLiteral("bad colour '%1'").arg(words[w]));
    }

    // Every fixed and colour key is required. A missing one is reported at lines.size(), the
    // number of the last line.
    QStringList required = {QStringLiteral("name"), QStringLiteral("radius"), QStringLiteral("font")};
    for (const ColourKey& c : colourKeys())
        required << QLatin1String(c.key);
    for (const QString& key : required)
        if (!seen.count(key))
            return fail(lines.size(), QStringLiteral("'%1' missing").arg(key));

    // Legibility: a theme that would make Chinese text hard to read does not load.
    struct Pair {
        const char* what;
        QColor fg, bg;
        double least;
    };
    // Black text on the theme's own backgrounds needs 7.0, which means a luminance of at least
    // 0.30. Most pairs need 4.5, and disabled text needs 3.0. Both button gradient ends are
    // checked, because the text sits on the whole gradient.
    const Pair pairs[] = {
        {"label text on window", kFixedText, t.window, 7.0},
        {"grey label text on window", kFixedLabelGrey, t.window, 4.5},
        {"list text on alternate rows", kFixedText, t.listAlternate, 7.0},
        {"button text", t.buttonText, t.buttonTop, 4.5},
        {"button text", t.buttonText, t.buttonBottom, 4.5},
        {"button text on hover", t.buttonText, t.hoverTop, 4.5},
        {"button text on hover", t.buttonText, t.hoverBottom, 4.5},
        {"button text when pressed", t.buttonText, t.pressed, 4.5},
        {"disabled text", t.disabledText, t.disabledFace, 3.0},
        {"selected text", t.selectionText, t.selection, 4.5},
        {"header text", t.headerText, t.headerFace, 4.5},
        {"menu text", t.menuText, t.menuFace, 4.5},
        {"selected menu text", t.menuSelectionText, t.menuSelection, 4.5},
        {"tool tip text", t.tipText, t.tipFace, 4.5},
    };
    // The first pair below its threshold wins. The message names that pair and shows both colours
    // in css() form.
    for (const Pair& p : pairs)
        if (contrast(p.fg, p.bg) < p.least)
            return fail(lines.size(), QStringLiteral("%1 too faint (%2 on %3)")
                                          .arg(QLatin1String(p.what), css(p.fg), css(p.bg)));
    *theme = t;
    return true;
}

// Builds one block of rules per widget class and joins them. It expects a theme that parseTheme
// accepted, since the font family goes in unescaped.
QString styleSheet(const Theme& t)
{
    // The same declaration is reused in the button, header, menu and tool tip rules.
    const QString font = QStringLiteral("font-family: \"%1\"; font-size: %2px;").arg(t.fontFamily).arg(t.fontPixels);
    // A multi-argument arg() fills the lowest markers first. This is why the button block takes
    // four arg calls, with %7 (accent) shared by hover and focus, and %12 serving as both the
    // disabled background and its border.
    QString s;
    // Buttons are the skin's own canvas: no window fixes their colours or faces.
    s += QStringLiteral(
             "QPushButton { color: %1; border: 1px solid %2; border-radius: %3px; padding: 0px 4px; %4"
             " background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %5, stop:1 %6); }\n"
             "QPushButton:hover { border-color: %7;"
             " background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %8, stop:1 %9); }\n"
             "QPushButton:focus { border-color: %7; }\n"
             "QPushButton:pressed { background-color: %10; }\n"
             "QPushButton:disabled { color: %11; background-color: %12; border-color: %12; }\n")
             .arg(css(t.buttonText), css(t.buttonBorder))
             .arg(t.radius)
             .arg(font, css(t.buttonTop), css(t.buttonBottom), css(t.accent), css(t.hoverTop),
                  css(t.hoverBottom), css(t.pressed))
             .arg(css(t.disabledText), css(t.disabledFace));
    // Lists keep their black-on-white cells; the skin gives selection, rows, grid and headers.
    s += QStringLiteral(
             "QAbstractItemView { selection-background-color: %1; selection-color: %2;"
             " alternate-background-color: %3; gridline-color: %4; }\n"
             "QHeaderView::section { color: %5; background-color: %6; border: none;"
             " border-right: 1px solid %7; border-bottom: 1px solid %7; padding: 2px 4px; %8 }\n")
             .arg(css(t.selection), css(t.selectionText), css(t.listAlternate), css(t.listGrid),
                  css(t.headerText), css(t.headerFace), css(t.headerBorder), font);
    // Edit boxes: selection only; their borders and backgrounds belong to the windows.
    s += QStringLiteral("QLineEdit { selection-background-color: %1; selection-color: %2; }\n")
             .arg(css(t.selection), css(t.selectionText));
    // Group boxes: frame and caption; the fill stays the window's.
    s += QStringLiteral("QGroupBox { border: 1px solid %1; margin-top: 7px; }\n"
                        "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0px 2px; color: %2; }\n")
             .arg(css(t.groupBorder), css(t.groupBorder.darker(250)));
    // Status bar items get separators on their left and right sides only; their top and bottom
    // edges stay bare.
    s += QStringLiteral("QStatusBar::item { border: 1px solid %1; border-top: none; border-bottom: none; }\n")
             .arg(css(t.statusSeparator));
    // Menu separators reuse the menu border colour (%3), and disabled items reuse the theme's
    // disabled text colour.
    s += QStringLiteral(
             "QMenu { color: %1; background-color: %2; border: 1px solid %3; padding: 2px; %4 }\n"
             "QMenu::item { padding: 4px 20px 4px 16px; }\n"
             "QMenu::item:selected { color: %5; background-color: %6; }\n"
             "QMenu::item:disabled { color: %7; }\n"
             "QMenu::separator { height: 1px; background: %3; margin: 3px 6px; }\n")
             .arg(css(t.menuText), css(t.menuFace), css(t.menuBorder), font, css(t.menuSelectionText),
                  css(t.menuSelection), css(t.disabledText));
    // Arrow buttons are shrunk to nothing and the page areas are left clear, so only the track and
    // handle show. A hovered handle takes the accent colour.
    s += QStringLiteral(
             "QScrollBar:vertical { background: %1; width: 14px; margin: 0px; }\n"
             "QScrollBar:horizontal { background: %1; height: 14px; margin: 0px; }\n"
             "QScrollBar::handle:vertical { background: %2; min-height: 24px; margin: 2px; border-radius: 3px; }\n"
             "QScrollBar::handle:horizontal { background: %2; min-width: 24px; margin: 2px; border-radius: 3px; }\n"
             "QScrollBar::handle:hover { background: %3; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
             .arg(css(t.scrollTrack), css(t.scrollHandle), css(t.accent));
    // Tool tips have no border key of their own; they borrow menuBorder.
    s += QStringLiteral("QToolTip { color: %1; background-color: %2; border: 1px solid %3; padding: 2px; %4 }\n")
             .arg(css(t.tipText), css(t.tipFace), css(t.menuBorder), font);
    // SkinH_AttachRes sets this text as the application style sheet, and SkinH_StyleSheet returns
    // it as UTF-8.
    return s;
}

}  // namespace skin
