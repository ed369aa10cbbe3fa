// Writes a new store file holding an empty user directory, keyed with the database password.
#include "store/store.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-store FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    if (std::filesystem::exists(path)) {
        std::fprintf(stderr, "make-store: %s exists; not overwritten\n", path.c_str());
        return 1;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "make-store: cannot create %s\n", path.c_str());
        sqlite3_close(db);
        return 1;
    }
    const std::string sql = std::string("PRAGMA key='") + store::kDatabasePassword + "';"
                            "CREATE TABLE management (username TEXT, password1 TEXT, password2 TEXT);";
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "make-store: %s\n", err ? err : "failed");
        sqlite3_free(err);
        sqlite3_close(db);
        std::filesystem::remove(path);
        return 1;
    }
    sqlite3_close(db);
    return 0;
}
