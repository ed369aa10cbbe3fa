// SPDX-License-Identifier: GPL-3.0-or-later
// What one run of the program has learnt about its store files, shared by every connection,
// and the tick of a lock wait.
#pragma once

#include "store/store.h"

#include <string>

namespace store::detail {

// Remembers a damaged file for the rest of the run.
void noteFailure(const std::string& filePath, Failure failure);

// Runs the wait tick when kWaitTickEvery has passed since the last one of this wait;
// `firstTry` starts a new wait.
void tickWhileWaiting(bool firstTry);

}  // namespace store::detail
