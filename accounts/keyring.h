// SPDX-License-Identifier: GPL-3.0-or-later
// The data keys of protected books that this process has opened with their owners' passwords, so
// that the actions after a sign-in (list, add, change, password change) need no password of their
// own. Keys stay in locked memory and are wiped when forgotten. No Qt.
#pragma once

#include "accounts/sealing.h"

#include <string>
#include <string_view>

namespace accounts::keyring {

// Keeps the user's data key, replacing one kept before.
void keep(const std::string& user, DataKey key);

// The user's kept key when its check equals `check` (the book is still sealed under it), else
// nullptr. Valid until the next keep or forget.
const DataKey* find(const std::string& user, std::string_view check);

// Whether a key of the user's is kept, whatever its check: this process has seen the book protected.
bool holds(const std::string& user);

void forget(const std::string& user);
void forgetAll();

}  // namespace accounts::keyring
