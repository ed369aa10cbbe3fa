// What one run of the program has learnt about its store files, shared by every connection.
#pragma once

#include "store/store.h"

#include <string>

namespace store {

// True once this run has found the file damaged; named by the path it was opened with.
bool damageKnown(const std::string& filePath);

namespace detail {

// Remembers a damaged file for the rest of the run.
void noteFailure(const std::string& filePath, Failure failure);

}  // namespace detail

}  // namespace store
