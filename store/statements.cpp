// SPDX-License-Identifier: GPL-3.0-or-later
// Statement texts, the next entry number and the rule for new user names.
#include "store/statements.h"
#include "store/sync_statements.h"

#include "store/protected_statements.h"

#include "store/ascii.h"

#include <sqlite3.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <locale.h>
#include <string_view>
#include <vector>
#include <wctype.h>

namespace store {

namespace sql {

// Only the quote character is touched, and the caller supplies the surrounding quotes: O'Neil
// becomes O''Neil. Table names are never passed through here; they are spliced as they stand.
std::string quote(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        out += ch;
        if (ch == '\'')
            out += '\'';
    }
    return out;
}

std::string userLookup(const std::string& name)
{
    return "SELECT * FROM management WHERE username='" + quote(name) + "'";
}

std::string userList()
{
    return "select username from management";
}

std::string userInsert(const std::string& name, const std::string& password, const std::string& repeated)
{
    return "insert into management(username,password1,password2) values('" + quote(name) + "','" + quote(password)
           + "','" + quote(repeated) + "')";
}

std::string passwordUpdate(const std::string& newPassword, const std::string& repeated, const std::string& name)
{
    return "update management set password1='" + quote(newPassword) + "',password2='" + quote(repeated)
           + "' where username= '" + quote(name) + "'";
}

std::string userDelete(const std::string& name)
{
    return "delete from management where username='" + quote(name) + "'";
}

// ID is declared INT, so a quoted '5' from entryInsert is stored as the integer 5. That lets
// quoted comparisons such as entryByNumber's ID='5' still find it through the column's affinity.
std::string entryTableCreate(const std::string& name)
{
    // NOTE alone would give the column numeric affinity ("007" would read back 7); declared
    // "NOTE TEXT" it keeps text exactly and its declared type still reads NOTE.
    return "CREATE TABLE " + name + " (ID INT ,用户名 TEXT , 口令 TEXT , 备注 NOTE TEXT)";
}

std::string entryTableDrop(const std::string& name)
{
    return "drop table " + name;
}

std::string entryListing(const std::string& table)
{
    return "select * from " + table;
}

// Gives one row per entry holding the largest ID, so duplicates return several rows and an empty
// table returns none. The store orders text above numbers, so a text ID would be this maximum;
// nextNumber then reads its leading digits.
std::string nextId(const std::string& table)
{
    return "select ID from " + table + " where ID = ( select max(ID) from " + table + ")";
}

std::string entryInsert(const std::string& table, const std::string& number, const std::string& user,
                        const std::string& password, const std::string& note)
{
    return "insert into " + table + "(ID,用户名,口令,备注) values('" + quote(number) + "','" + quote(user) + "','"
           + quote(password) + "','" + quote(note) + "')";
}

// The values travel as bound parameters and are never spliced, so they need no quoting.
std::string entryInsertBound(const std::string& table)
{
    return "insert into " + table + "(ID,用户名,口令,备注) values(?1,?2,?3,?4)";
}

namespace {

// An entry number as it goes after "ID=": the digits themselves when that is all it is, otherwise
// a quoted text, which can never run as part of the statement.
std::string numberValue(const std::string& number)
{
    // Only an optional minus followed by at least one digit goes in bare: "42" and "-7" stay as
    // they are. "-", "", "4.5" and "1e3" become '-', '', '4.5' and '1e3'. The quoted form compares
    // as text, so it can only match rows holding that exact value.
    std::size_t i = !number.empty() && number[0] == '-' ? 1 : 0;
    bool digits = i < number.size();
    for (; i < number.size() && digits; ++i)
        digits = number[i] >= '0' && number[i] <= '9';
    if (digits) return number;
    // Built in steps: GCC 12 takes "'" + std::string&& for an overlapping copy (-Wrestrict).
    std::string quoted(1, '\'');
    quoted += quote(number);
    quoted += '\'';
    return quoted;
}

}  // namespace

// Every row under the number changes, so rows that share an ID are all rewritten together.
std::string entryUpdate(const std::string& table, const std::string& user, const std::string& password,
                        const std::string& note, const std::string& number)
{
    return "update " + table + " set 用户名='" + quote(user) + "',口令='" + quote(password) + "',备注='" + quote(note)
           + "' where ID=" + numberValue(number);
}

std::string entryDelete(const std::string& table, const std::string& number)
{
    return "delete from [" + table + "]  where  [ID]=" + numberValue(number);
}

// The number is always quoted here. The INT column's affinity still turns '42' into 42 for the
// comparison, while a non-numeric ID matches only its own text.
std::string entryByNumber(const std::string& table, const std::string& number)
{
    return "select 用户名,口令,备注 from [" + table + "] where ID='" + quote(number) + "'";
}

std::string entryDeleteAll(const std::string& table)
{
    return "delete from " + table;
}

std::string keysTableCreate()
{
    // IF NOT EXISTS makes the statement harmless to run on every open.
    return std::string("CREATE TABLE IF NOT EXISTS ") + kKeysTable + " (username TEXT, wrapped TEXT, keycheck TEXT)";
}

std::string keyLookup(const std::string& name)
{
    return std::string("select wrapped,keycheck from ") + kKeysTable + " where username='" + quote(name) + "'";
}

std::string keyInsert(const std::string& name, const std::string& wrapped, const std::string& check)
{
    return std::string("insert into ") + kKeysTable + "(username,wrapped,keycheck) values('" + quote(name) + "','"
           + quote(wrapped) + "','" + quote(check) + "')";
}

std::string keyRewrap(const std::string& name, const std::string& wrapped)
{
    return std::string("update ") + kKeysTable + " set wrapped='" + quote(wrapped) + "' where username='"
           + quote(name) + "'";
}

std::string cacheSize()
{
    return "PRAGMA cache_size";
}

// The minus sign is added here, so 4096 gives cache_size=-4096, which the store takes as 4096 KiB
// rather than as pages.
std::string cacheSize(int kibibytes)
{
    return "PRAGMA cache_size=-" + std::to_string(kibibytes);
}

// Keeps the digits, plus a minus only when it comes before any of them. "-2000" passes unchanged,
// "1-2" becomes 12, and "abc" or "-" alone fall back to -2000, which is 2000 KiB.
std::string cacheSize(const std::string& asRead)
{
    // Only a number read back from the library: nothing else reaches the statement.
    std::string digits;
    for (const char ch : asRead)
        if ((ch >= '0' && ch <= '9') || (ch == '-' && digits.empty()))
            digits += ch;
    return "PRAGMA cache_size=" + (digits.empty() || digits == "-" ? std::string("-2000") : digits);
}

std::string keyCheckUpdate(const std::string& name, const std::string& check)
{
    return std::string("update ") + kKeysTable + " set keycheck='" + quote(check) + "' where username='" + quote(name)
           + "'";
}

std::string keyDelete(const std::string& name)
{
    return std::string("delete from ") + kKeysTable + " where username='" + quote(name) + "'";
}

std::string keyCount()
{
    return std::string("select count(*) from ") + kKeysTable;
}

std::string keysTableDrop()
{
    return std::string("drop table ") + kKeysTable;
}

// The rowid is what tells apart rows that share one ID.
std::string entryRows(const std::string& table)
{
    return "select rowid,ID,用户名,口令,备注 from [" + table + "]";
}

std::string entryRowsUnder(const std::string& table, const std::string& number)
{
    return "select rowid,ID,用户名,口令,备注 from [" + table + "] where ID='" + quote(number) + "'";
}

std::string entryRowUpdate(const std::string& table, const std::string& rowid, const std::string& user,
                           const std::string& password, const std::string& note)
{
    return "update [" + table + "] set 用户名='" + quote(user) + "',口令='" + quote(password) + "',备注='" + quote(note)
           + "' where rowid=" + numberValue(rowid);
}

std::string entryRowDelete(const std::string& table, const std::string& rowid)
{
    return "delete from [" + table + "] where rowid=" + numberValue(rowid);
}

std::string entryIdsRemoveUser(const std::string& name)
{
    return std::string("delete from ") + kEntryIdsTable + " where username='" + quote(name) + "'";
}

// The two indexes that follow serve the lookups by (username, number) and by (username, uid).
std::string entryIdsTableCreate()
{
    return std::string("CREATE TABLE IF NOT EXISTS ") + kEntryIdsTable
           + " (username TEXT, number INT, uid TEXT, version INT, changed INT)";
}

std::string entryIdsByNumberCreate()
{
    return std::string("CREATE INDEX IF NOT EXISTS ") + kEntryIdsByNumber + " ON " + kEntryIdsTable + " (username, number)";
}

std::string entryIdsByUidCreate()
{
    return std::string("CREATE INDEX IF NOT EXISTS ") + kEntryIdsByUid + " ON " + kEntryIdsTable + " (username, uid)";
}

namespace {

// Ends right after the opening quote of the user name; each caller appends the quoted name and
// closes the quote. The second column is 1 for a deletion record and 0 for a live one.
std::string entryIdColumns()
{
    return std::string("select number,number is null,uid,version,changed from ") + kEntryIdsTable + " where username='";
}

}  // namespace

// Rowid order is the order the rows were inserted.
std::string entryIdsOfUser(const std::string& name)
{
    return entryIdColumns() + quote(name) + "' order by rowid";
}

std::string entryIdsUnderNumber(const std::string& name, const std::string& number)
{
    // No order here: the store would then walk the user's rows by uid instead of looking the number up.
    return entryIdColumns() + quote(name) + "' and number='" + quote(number) + "'";
}

std::string entryIdByUid(const std::string& name, const std::string& uid)
{
    return entryIdColumns() + quote(name) + "' and uid='" + quote(uid) + "'";
}

// For a deletion the number is ignored and stored as NULL. version and changed go in as decimal
// text from to_string.
std::string entryIdInsert(const std::string& name, const std::string& number, bool deleted, const std::string& uid,
                          long long version, long long changed)
{
    return std::string("insert into ") + kEntryIdsTable + "(username,number,uid,version,changed) values('" + quote(name)
           + "'," + (deleted ? std::string("NULL") : "'" + quote(number) + "'") + ",'" + quote(uid) + "',"
           + std::to_string(version) + "," + std::to_string(changed) + ")";
}

std::string entryIdUpdate(const std::string& name, const std::string& uid, const std::string& number, bool deleted,
                          long long version, long long changed)
{
    return std::string("update ") + kEntryIdsTable + " set number="
           + (deleted ? std::string("NULL") : "'" + quote(number) + "'") + ",version=" + std::to_string(version)
           + ",changed=" + std::to_string(changed) + " where username='" + quote(name) + "' and uid='" + quote(uid) + "'";
}

std::string entryIdReissue(const std::string& name, const std::string& uid, const std::string& newUid, long long changed)
{
    return std::string("update ") + kEntryIdsTable + " set uid='" + quote(newUid) + "',changed=" + std::to_string(changed)
           + " where username='" + quote(name) + "' and uid='" + quote(uid) + "'";
}

// NULL never equals a number, so only live rows change, and the store itself adds 1 to the
// version.
std::string entryIdsChange(const std::string& name, const std::string& number, long long changed)
{
    return std::string("update ") + kEntryIdsTable + " set version=version+1,changed=" + std::to_string(changed)
           + " where username='" + quote(name) + "' and number='" + quote(number) + "'";
}

std::string entryIdsDelete(const std::string& name, const std::string& number, long long changed)
{
    return std::string("update ") + kEntryIdsTable + " set number=NULL,version=version+1,changed=" + std::to_string(changed)
           + " where username='" + quote(name) + "' and number='" + quote(number) + "'";
}

std::string entryIdInsertBound()
{
    return std::string("insert into ") + kEntryIdsTable + "(username,number,uid,version,changed) values(?1,?2,?3,?4,?5)";
}

// Note the order: ?1 is `changed`, ?2 the user and ?3 the number, unlike the text-built form.
std::string entryIdsDeleteBound()
{
    return std::string("update ") + kEntryIdsTable + " set number=NULL,version=version+1,changed=?1"
           + " where username=?2 and number=?3";
}

// Existing deletion records are left alone, so their version and time are kept.
std::string entryIdsDeleteAll(const std::string& name, long long changed)
{
    return std::string("update ") + kEntryIdsTable + " set number=NULL,version=version+1,changed=" + std::to_string(changed)
           + " where username='" + quote(name) + "' and number is not null";
}

// A row that is already a deletion record does not match, so running this twice bumps the version
// only once.
std::string entryIdDelete(const std::string& name, const std::string& uid, long long changed)
{
    return std::string("update ") + kEntryIdsTable + " set number=NULL,version=version+1,changed=" + std::to_string(changed)
           + " where username='" + quote(name) + "' and uid='" + quote(uid) + "' and number is not null";
}

std::string entryIdsAny(const std::string& name)
{
    return std::string("select uid from ") + kEntryIdsTable + " where username='" + quote(name) + "' limit 1";
}

std::string entryAny(const std::string& table)
{
    return "select ID from [" + table + "] limit 1";
}

std::string entryCells(const std::string& table)
{
    return "select ID,用户名,口令,备注 from [" + table + "]";
}

std::string secureDelete()
{
    return "PRAGMA secure_delete";
}

std::string secureDelete(bool on)
{
    return on ? "PRAGMA secure_delete = ON" : "PRAGMA secure_delete = OFF";
}

std::string vacuum()
{
    return "VACUUM";
}

}  // namespace sql

namespace {

// The leading decimal number of a text ("" and text without one read as 0).
double leadingNumber(const std::string& text)
{
    // Traces: "12abc" gives 12, "-3.5e2x" gives -350, and ".5" gives 0.5. In "1e" the exponent has
    // no digit, so it is not taken and the result is 1. Inputs such as "+", "." or "abc" have no
    // digit and give 0.
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto digit = [&](std::size_t k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (digit(i)) { ++i; ++digits; }
    if (i < n && text[i] == '.') {
        ++i;
        while (digit(i)) { ++i; ++digits; }
    }
    if (digits == 0)
        return 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < n && (text[k] == '+' || text[k] == '-'))
            ++k;
        if (digit(k)) {
            while (digit(k)) ++k;
            i = k;
        }
    }
    // strtod follows LC_NUMERIC; the text always uses '.', so parse it under the C locale.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return strtod_l(text.substr(0, i).c_str(), nullptr, cLocale);
}

}  // namespace

// "" gives 1 and "41" gives 42, which fits. "2147483647" gives 2147483648, which does not fit;
// "2.5" gives "3.5", which does not fit because it is not whole. %.13g writes 9999999999999+1 as
// "1e+13", so large numbers lose digits in the text.
NextNumber nextNumber(const std::string& largestRead)
{
    const double next = leadingNumber(largestRead) + 1;
    NextNumber r;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.13g", next);
    r.text = buf;
    r.fits = std::isfinite(next) && next == std::trunc(next) && next >= -2147483648.0 && next <= 2147483647.0;
    return r;
}

namespace {

// Decodes one UTF-8 character at s[i]; returns its length, 0 when the bytes are not valid UTF-8.
std::size_t decodeUtf8(const std::string& s, std::size_t i, char32_t& cp)
{
    // The caller must pass i < s.size(). The checks reject lead bytes C0, C1 and F5 and above,
    // truncated sequences, non-continuation bytes, overlong 3- and 4-byte forms, surrogates and
    // values above 10FFFF. For example, C3 A9 gives (0x03<<6)|0x29 = 0xE9 with length 2.
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len;
    if (b0 < 0x80) { cp = b0; return 1; }
    if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; cp = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; cp = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; cp = b0 & 0x07; }
    else return 0;
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// ASCII counts only A–Z and a–z. Other characters are judged by iswalpha under C.UTF-8; when that
// locale cannot be made, every non-ASCII character is refused.
bool isLetter(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return utf8 && iswalpha_l(static_cast<wint_t>(cp), utf8);
}

// Characters that show nothing where a name is listed: the Hangul fillers, which count as letters,
// and the other default-ignorable code points.
bool showsNothing(char32_t cp)
{
    return cp == 0x00AD || cp == 0x034F || cp == 0x061C || cp == 0x115F || cp == 0x1160 || cp == 0x17B4
           || cp == 0x17B5 || (cp >= 0x180B && cp <= 0x180F) || (cp >= 0x200B && cp <= 0x200F)
           || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0x3164
           || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF || cp == 0xFFA0 || (cp >= 0x1BCA0 && cp <= 0x1BCA3)
           || (cp >= 0x1D173 && cp <= 0x1D17A) || (cp >= 0xE0000 && cp <= 0xE0FFF);
}

// Returns true at the first character not in the list above. Invalid UTF-8 and the empty name give
// false, as does a name made only of U+3164.
bool hasVisibleCharacter(const std::string& name)
{
    for (std::size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        const std::size_t len = decodeUtf8(name, i, cp);
        if (len == 0)
            return false;
        if (!showsNothing(cp))
            return true;
        i += len;
    }
    return false;
}

}  // namespace

namespace {

// The tables a statement reaches, as the store's authorizer reports them while it prepares.
int noteTable(void* seen, int action, const char* a, const char*, const char*, const char*)
{
    // The third argument is the table name for these actions. The store's own sqlite_ tables are
    // skipped, since creating a table also writes its schema table. The callback always allows the
    // action and only records it; a table read for several columns appears several times, which
    // the caller's check tolerates.
    switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (a && std::string_view(a).rfind("sqlite_", 0) != 0)
            static_cast<std::vector<std::string>*>(seen)->emplace_back(a);
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

}  // namespace

// A scratch in-memory database, so the real store is never touched. The handle is closed even when
// opening fails, because the open call may still hand one back.
bool storeTakesBareTableName(const std::string& name)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    std::vector<std::string> seen;
    sqlite3_set_authorizer(db, noteTable, &seen);
    // Prepares exactly one statement; true when it reaches the table `name` and no other.
    auto reachesOnly = [&](const std::string& statement, bool run) {
        seen.clear();
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        // The empty tail demands exactly one statement in the text; anything after it counts as
        // failure.
        const bool prepared = sqlite3_prepare_v2(db, statement.c_str(), static_cast<int>(statement.size()), &st, &tail)
                                  == SQLITE_OK
                              && st != nullptr && *tail == '\0';
        const bool ran = prepared && (!run || sqlite3_step(st) == SQLITE_DONE);
        sqlite3_finalize(st);
        if (!ran || seen.empty())
            return false;
        for (const std::string& table : seen)
            if (table != name)
                return false;
        return true;
    };
    // The table must exist under exactly that name for the other statements to reach it.
    bool ok = reachesOnly(sql::entryTableCreate(name), true);
    const std::string statements[] = {
        sql::entryListing(name),
        sql::nextId(name),
        sql::entryInsert(name, "1", "u", "p", "n"),
        sql::entryUpdate(name, "u", "p", "n", "1"),
        sql::entryDelete(name, "1"),
        sql::entryDeleteAll(name),
        sql::entryTableDrop(name),
    };
    for (const std::string& statement : statements)
        ok = ok && reachesOnly(statement, false);
    sqlite3_close_v2(db);
    return ok;
}

// The first character must be a letter or '_', and digits count only after it, since i is a byte
// offset: "_1a" passes and "1a" does not. The reserved names compare with ASCII case folded, so
// "Management" and "SQLite_x" are Reserved.
NameCheck checkNameForm(const std::string& name)
{
    if (name.empty())
        return NameCheck::NotIdentifier;
    for (std::size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        const std::size_t len = decodeUtf8(name, i, cp);
        if (len == 0)
            return NameCheck::NotIdentifier;
        const bool digit = cp >= '0' && cp <= '9';
        if (!(isLetter(cp) || cp == '_' || (digit && i > 0)))
            return NameCheck::NotIdentifier;
        i += len;
    }
    const std::string folded = foldAscii(name);
    if (folded == "MANAGEMENT" || folded == foldAscii(sql::kKeysTable) || folded == foldAscii(sql::kEntryIdsTable)
        || folded == foldAscii(sql::kEntryIdsByNumber) || folded == foldAscii(sql::kEntryIdsByUid)
        || folded == foldAscii(sql::kUsersTable) || folded.rfind("SQLITE_", 0) == 0)
        return NameCheck::Reserved;
    return NameCheck::Ok;
}

// The checks run from cheapest to dearest: the form needs no store, and only a name that passes
// both form and visibility is tried on a scratch database. So an invisible name reports Invisible,
// never Keyword.
NameCheck checkNewUserName(const std::string& name)
{
    const NameCheck form = checkNameForm(name);
    if (form != NameCheck::Ok)
        return form;
    if (!hasVisibleCharacter(name))
        return NameCheck::Invisible;
    if (!storeTakesBareTableName(name))
        return NameCheck::Keyword;
    return NameCheck::Ok;
}

// The two schema tables are not listed in sqlite_master itself, so they are named here. A query
// that fails leaves the result at its end, giving false.
bool tableNameCollides(Connection& c, const std::string& name)
{
    // Tables, views, indexes and triggers share one name space in the store.
    Result r = c.query("select name from sqlite_master");
    const std::string folded = foldAscii(name);
    if (folded == "SQLITE_MASTER" || folded == "SQLITE_TEMP_MASTER")
        return true;
    for (; !r.atEnd(); r.moveNext())
        if (foldAscii(readAsText(r.read(1))) == folded)
            return true;
    return false;
}

namespace {

// typeRule, when given, ends in " and " so the name test can follow it. The loop compares again in
// code and keeps only byte-equal names.
bool existsExactly(Connection& c, const std::string& name, const char* typeRule)
{
    // '=' on a quoted value compares bytes; only a name in the statement text folds case.
    Result r = c.query(std::string("select name from sqlite_master where ") + typeRule + "name='" + sql::quote(name) + "'");
    for (; !r.atEnd(); r.moveNext())
        if (readAsText(r.read(1)) == name)
            return true;
    return false;
}

}  // namespace

bool tableExistsExactly(Connection& c, const std::string& name)
{
    return existsExactly(c, name, "type='table' and ");
}

bool objectExistsExactly(Connection& c, const std::string& name)
{
    return existsExactly(c, name, "");
}

}  // namespace store
