// SPDX-License-Identifier: GPL-3.0-or-later
// The typing limit of the user-name and password boxes, counted in code page 936 bytes.
#pragma once

#include "accounts/sign_in_limit.h"

#include <QString>

class QLineEdit;

namespace shell {

inline constexpr int kTypingLimitBytes = accounts::kSignInLimitBytes;

// Limits what the user types, pastes, drops or commits through an input method into `box` to
// `bytes` bytes of code page 936 text. Each insertion is cut to its leading whole characters
// that fit (a typed character that would cross the limit is refused); text already in the box
// is never cut. An assistive technology's insert, replace or set text that would cross the limit
// is refused whole. Text the program sets (setText) is left alone, and deleting always works.
void limitTyping(QLineEdit* box, int bytes = kTypingLimitBytes);

// Whether `text` could be typed back into a limited box: at most `bytes` bytes of code page 936.
bool fitsTypingLimit(const QString& text, int bytes = kTypingLimitBytes);
// Said when a password that a limited box could not take back is to be stored.
QString passwordTooLongText();

// The leading whole characters of `inserted` that fit in `room` bytes of code page 936.
QString fittingHead(const QString& inserted, int room);

}  // namespace shell
