// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/undumpable.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace store {

bool makeUndumpable()
{
#if defined(__linux__)
    return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
#else
    return false;
#endif
}

}  // namespace store
