// SPDX-License-Identifier: GPL-3.0-or-later
// The skin library's file and the skin themes, as the program carries them.
#pragma once

namespace skin_data {

struct Bytes {
    const unsigned char* data;
    int size;
};

inline constexpr int kResourceCount = 33;

// The bytes of SkinH_EL.dll as built with this program.
Bytes library();

// Skin theme n for 1 to kResourceCount; no data and size 0 for any other number.
Bytes resource(int n);

}  // namespace skin_data
