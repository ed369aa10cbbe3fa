// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 936 where bytes leave the program or are counted: the last-user file and the
// 16-byte typing limit. GB18030 writes GBK text byte for byte and still covers every character.
#pragma once

#include <QByteArray>
#include <QString>

namespace shell {

QByteArray toCodePage936(const QString& text);
// Bytes that are not valid GB18030 become U+FFFD rather than vanishing.
QString fromCodePage936(const QByteArray& bytes);
// Number of code page 936 bytes the text takes.
int codePage936Length(const QString& text);

}  // namespace shell
