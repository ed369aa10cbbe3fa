// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/wipe.h"

#include <cstring>

namespace store {

void wipe(void* p, std::size_t n) noexcept
{
    if (p && n)
        explicit_bzero(p, n);
}

}  // namespace store
