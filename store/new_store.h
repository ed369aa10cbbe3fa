// SPDX-License-Identifier: GPL-3.0-or-later
// The empty store: the file tools/make-store writes, and the one an installed copy writes into a
// user's data folder on its first start.
#pragma once

#include <string>

namespace store {

enum class NewStore { Written, Exists, Failed };

// Writes a store holding an empty user directory at path (bytes as the system names the file),
// keyed with the database password, mode 0600 whatever the umask. A file or link already there is
// neither written nor removed; on failure nothing is left behind. error, when given, says why.
NewStore writeEmptyStore(const std::string& path, std::string* error = nullptr);

}  // namespace store
