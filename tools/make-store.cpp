// Writes a new store file holding an empty user directory, keyed with the database password.
#include "store/keys.h"
#include "store/store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-store FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    // Claimed with O_EXCL: a file that appears meanwhile is neither written nor removed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            std::fprintf(stderr, "make-store: %s exists; not overwritten\n", path.c_str());
        else
            std::fprintf(stderr, "make-store: cannot create %s\n", path.c_str());
        return 1;
    }
    ::close(fd);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "make-store: cannot create %s\n", path.c_str());
        sqlite3_close(db);
        std::filesystem::remove(path);
        return 1;
    }
    char* err = nullptr;
    if (!store::keys::keyConnection(db, store::kDatabasePassword)
        || sqlite3_exec(db, "CREATE TABLE management (username TEXT, password1 TEXT, password2 TEXT);", nullptr,
                        nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "make-store: %s\n", err ? err : "the library cannot key the store");
        sqlite3_free(err);
        sqlite3_close(db);
        std::filesystem::remove(path);
        return 1;
    }
    sqlite3_close(db);
    return 0;
}
