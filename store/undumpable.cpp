// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/undumpable.h"

#if defined(__linux__)
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace store {

bool makeUndumpable()
{
#if defined(__linux__)
    const struct rlimit none {0, 0};
    // The core limit is set before prctl and its result is kept, so both switches are tried even
    // when one fails. True needs both to succeed.
    const bool noCore = setrlimit(RLIMIT_CORE, &none) == 0;
    return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && noCore;
#else
    return false;
#endif
}

}  // namespace store
