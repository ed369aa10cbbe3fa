// SPDX-License-Identifier: GPL-3.0-or-later
// ASCII letter case, the way the store compares names and declared types: a-z folded to A-Z,
// every other byte as it is.
#pragma once

#include <string>
#include <string_view>

namespace store {

inline std::string foldAscii(std::string_view s)
{
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

}  // namespace store
