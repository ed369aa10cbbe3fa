// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the process's memory, where passwords live in the clear, to itself.
#pragma once

namespace store {

// Marks the process not dumpable (Linux prctl PR_SET_DUMPABLE 0): a crash writes no core file,
// and other processes of the same user can neither attach to it nor read its memory
// (/proc/<pid>/mem). Call first thing in main. False where the system refuses or has no such
// switch.
bool makeUndumpable();

}  // namespace store
