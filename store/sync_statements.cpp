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
    return std::string("CREATE TABLE IF NOT EXISTS ") + kUsersTable + " (username TEXT, changed INT, deleted INT)";
}

std::string userRecords()
{
    return std::string("select username,changed,deleted from ") + kUsersTable;
}

std::string userRecordDelete(const std::string& name)
{
    return std::string("delete from ") + kUsersTable + " where username='" + quote(name) + "'";
}

std::string userRecordInsert(const std::string& name, long long changed, bool deleted)
{
    return std::string("insert into ") + kUsersTable + "(username,changed,deleted) values('" + quote(name) + "',"
           + std::to_string(changed) + "," + (deleted ? "1" : "0") + ")";
}

std::string entryRowDelete(const std::string& table, const std::string& rowid)
{
    return "delete from [" + table + "] where rowid=" + rowid;
}

}  // namespace store::sql
