// SPDX-License-Identifier: GPL-3.0-or-later
// The one store format, selected on whichever SQLCipher library runs the program.
#include "store/keys.h"

#include <sqlite3.h>

#include <cstdlib>

namespace store::keys {

const std::string& libraryVersion()
{
    // The library that runs may not be the one the program was built against: ask it.
    static const std::string version = [] {
        std::string v;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
                v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(db);
        return v;
    }();
    return version;
}

bool keyConnection(sqlite3* db, const std::string& key)
{
    const int major = std::atoi(libraryVersion().c_str());
    if (major < 3 || sqlite3_key(db, key.data(), static_cast<int>(key.size())) != SQLITE_OK)
        return false;
    // SQLCipher 3's defaults are the store format and match the derivation in keys.cpp. From 4
    // on the defaults are another format (4,096-byte pages, SHA-512, 256,000 rounds): a store
    // written in it would open neither with SQLCipher 3 nor with a raw key derived as here.
    return major == 3 || sqlite3_exec(db, "PRAGMA cipher_compatibility = 3", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace store::keys
