// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the process's memory, where passwords live in the clear, to itself.
#pragma once

namespace store {

// Marks the process not dumpable (Linux prctl PR_SET_DUMPABLE 0) and sets its core-size limit to 0,
// soft and hard: a crash writes no core file, not even through a core handler that ignores the
// flag, and other processes of the same user can neither attach to it nor read its memory
// (/proc/<pid>/mem). Call first thing in main; an exec resets the flag, so every program calls it
// (the limit is inherited). False where the system refuses either or has no such switch.
bool makeUndumpable();

}  // namespace store
