// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/copying_rules.h"

namespace book {

int copyZone(double x, int shortWidth, int listWidth)
{
    constexpr double eps = 1e-7;
    const double s = shortWidth;
    const double l = listWidth;
    // Each bound is open by eps, so a sample exactly on a border hits no zone. With shortWidth 96
    // the zones are 0 to 116, 116 to 212, and 212 to listWidth + 20; x = 150 gives zone 2.
    if (x > eps && x - (s + 20) < -eps)
        return 1;
    if (x - (s + 20) > eps && x - (2 * s + 20) < -eps)
        return 2;
    if (x - (2 * s + 20) > eps && x - (l + 20) < -eps)
        return 3;
    return 0;
}

QString copyCaption(int zone)
{
    switch (zone) {
    case 1: return QStringLiteral("复制帐号");
    case 2: return QStringLiteral("复制口令");
    case 3: return QStringLiteral("复制备注");
    default: return {};
    }
}

QString rowsText(const QList<RowTexts>& rows)
{
    QString text;
    for (const RowTexts& r : rows) {
        text += r.userName;
        text += QLatin1Char(' ');
        text += r.password;
        text += QLatin1Char(' ');
        text += r.note;
        // Every row ends with CRLF, the last one included.
        text += QLatin1String("\r\n");
    }
    return text;
}

}  // namespace book
