// SPDX-License-Identifier: GPL-3.0-or-later
// The sign-in boxes' limit, for the windows and vorbel-cli alike: a user name or sign-in password
// takes at most 16 bytes of code page 936 (GB18030, which writes GBK text byte for byte). Each
// front end words a refusal its own way.
#pragma once

#include <string_view>

namespace accounts {

inline constexpr int kSignInLimitBytes = 16;

// Bytes the UTF-8 text takes in code page 936: one for ASCII, two for GBK, four for the rest. A
// byte that is no UTF-8 counts as one, as the "?" that would stand for it.
int codePage936Length(std::string_view utf8);

inline bool fitsSignInLimit(std::string_view utf8, int bytes = kSignInLimitBytes)
{
    return codePage936Length(utf8) <= bytes;
}

}  // namespace accounts
