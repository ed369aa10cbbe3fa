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

std::string identitiesTableCreate()
{
    return std::string("CREATE TABLE IF NOT EXISTS ") + kEntriesTable
           + " (username TEXT, number INT, uid TEXT, version INT, changed INT)";
}

std::string identities(const std::string& user)
{
    return std::string("select number,uid,version,changed,number is null,rowid from ") + kEntriesTable
           + " where username='" + quote(user) + "'";
}

std::string identityInsert(const std::string& user, const std::string& number, const std::string& uid,
                           long long version, long long changed)
{
    return std::string("insert into ") + kEntriesTable + "(username,number,uid,version,changed) values('"
           + quote(user) + "'," + (number.empty() ? std::string("NULL") : "'" + quote(number) + "'") + ",'"
           + quote(uid) + "'," + std::to_string(version) + "," + std::to_string(changed) + ")";
}

std::string identityUpdate(const std::string& rowid, const std::string& number, long long version, long long changed)
{
    return std::string("update ") + kEntriesTable + " set number=" + (number.empty() ? std::string("NULL") : "'" + quote(number) + "'")
           + ",version=" + std::to_string(version) + ",changed=" + std::to_string(changed) + " where rowid=" + rowid;
}

std::string identitiesOfUserDelete(const std::string& user)
{
    return std::string("delete from ") + kEntriesTable + " where username='" + quote(user)
           + "' and number is not null";
}

std::string entryRowDelete(const std::string& table, const std::string& rowid)
{
    return "delete from [" + table + "] where rowid=" + rowid;
}

}  // namespace store::sql
