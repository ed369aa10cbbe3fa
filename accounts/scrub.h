// SPDX-License-Identifier: GPL-3.0-or-later
// Copies in the backups folder that still hold a user's book or sign-in password in plain text,
// and removing that user from them. No Qt.
#pragma once

#include "accounts/accounts.h"

#include <string>
#include <vector>

namespace accounts {

struct PlainCopies {
    Outcome outcome = Outcome::Done;
    std::vector<std::string> paths;  // the copies (every *.mdb in <store folder>/backups)
};

// The copies that list the user with a plain password or hold any entry text of the user's that
// is not sealed. A copy that does not open is left out.
PlainCopies copiesHoldingPlain(const std::string& storePath, const std::string& user);

// Removes the user from every copy that lists the user or holds the user's table: the user's row,
// entry table, identity rows and key row, with freed space overwritten and the file rebuilt (VACUUM), so no free
// page keeps them. Other users' books stay as they were. `paths` are the copies scrubbed; Done,
// or the first copy's failure (paths then names the copies done before it).
PlainCopies scrubUserFromCopies(const std::string& storePath, const std::string& user);

}  // namespace accounts
