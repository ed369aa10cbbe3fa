// SPDX-License-Identifier: GPL-3.0-or-later
// The statements of merging two copies of the store: the record of users, in a table of the
// program's own whose name the user-name rule reserves, and what a merge does to entry rows. No Qt.
#pragma once

#include <string>

namespace store::sql {

// Every row of the user directory: username, password1, password2.
std::string userRows();

// When each user row last changed (created, password set) or was deleted: one row per user name
// ever seen, never removed, so that a merge tells a user deleted here from one created there, and
// which side set a password last. A row names its user by a hash of the name (accounts::userKey),
// so that a deleted user's name does not stay in the store. Milliseconds since the epoch, UTC.
inline constexpr const char* kUsersTable = "management_users";
std::string usersTableCreate();  // when it is not there yet
std::string userRecords();        // userkey, changed, deleted
std::string userRecordDelete(const std::string& key);
std::string userRecordInsert(const std::string& key, long long changed, bool deleted);

// One row of an entry table, addressed by rowid (rows may share a number): entryRowDelete, in
// protected_statements.h.

}  // namespace store::sql
