// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/sync_statements.h"

#include "store/statements.h"

namespace store::sql {

std::string userRows()
{
    return "select username,password1,password2 from management";
}

std::string usersTableCreate()
{
    // IF NOT EXISTS makes it harmless to run again when the table is already there.
    return std::string("CREATE TABLE IF NOT EXISTS ") + kUsersTable + " (userkey TEXT, changed INT, deleted INT)";
}

std::string userRecords()
{
    return std::string("select userkey,changed,deleted from ") + kUsersTable;
}

std::string userRecordDelete(const std::string& key)
{
    // Only the row of that one key is removed; the key text goes through quote() inside single
    // quotes.
    return std::string("delete from ") + kUsersTable + " where userkey='" + quote(key) + "'";
}

std::string userRecordInsert(const std::string& key, long long changed, bool deleted)
{
    // changed goes in as decimal digits and deleted as 1 or 0, so changed 1700 with deleted true
    // ends the statement in ",1700,1)".
    return std::string("insert into ") + kUsersTable + "(userkey,changed,deleted) values('" + quote(key) + "',"
           + std::to_string(changed) + "," + (deleted ? "1" : "0") + ")";
}

}  // namespace store::sql
