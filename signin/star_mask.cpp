// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/star_mask.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>

namespace signin {

namespace {

// A style sheet rule would do the same, but under the skin's application style sheet a box
// keeps the mask it was created with until the skin changes.
class StarMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void maskWithStars(QLineEdit* box)
{
    static QPointer<StarMaskStyle> style;
    if (!style) {
        style = new StarMaskStyle;
        style->setParent(qApp);
    }
    box->setStyle(style);
    box->setEchoMode(QLineEdit::Password);
}

}  // namespace signin
