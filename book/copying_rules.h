// SPDX-License-Identifier: GPL-3.0-or-later
// Copying from the entry list as plain functions: the column zone of a cursor sample, the
// copy entry's caption, the text of the selected rows and the key rule.
#pragma once

#include <QList>
#include <QString>

namespace book {

// The column (1 user name, 2 password, 3 note) a cursor sample `x` points at, or 0 for none.
// `shortWidth` is the width of columns 1 and 2, `listWidth` the list's width.
int copyZone(double x, int shortWidth, int listWidth);

// Caption of the copy entry for a zone; empty for no zone (the caption then stays as it is).
QString copyCaption(int zone);

// Columns 1 to 3 of one row as the list shows them.
struct RowTexts {
    QString userName;
    QString password;
    QString note;
};

// Each row as "user password note\r\n", in the order given; no rows give the empty text.
QString rowsText(const QList<RowTexts>& rows);

// A key with Ctrl and without Shift copies the selected rows; Alt does not matter. `bits` are
// the modifier bits of shell::modifierBits.
inline bool keyCopiesRows(int bits) { return (bits & 67) == 1; }

}  // namespace book
