// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures decoded when the program is built (assets/image_pixels.cpp).
#pragma once

namespace assets {

// RGB32 (0xffRRGGBB) pixels, row after row, without padding.
struct Pixels {
    int width;
    int height;
    const unsigned int* data;
};

// The login window's banner, from assets/banner.jpg.
extern const Pixels banner;

}  // namespace assets
