// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/store_location.h"

#include "store/new_store.h"
#include "store/store.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VORBEL_INSTALLED_BINDIR
#define VORBEL_INSTALLED_BINDIR ""
#endif

namespace cli {

namespace {

std::string executableFolder()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buffer.size()) {
            const std::string exe(buffer.data(), static_cast<size_t>(n));
            const size_t slash = exe.rfind('/');
            if (slash == std::string::npos) return {};
            return slash == 0 ? "/" : exe.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool absolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// Makes the folder and its missing parents, each for the user alone (the umask may narrow that).
bool makeFolders(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash))) return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

StoreLocation storeLocationByRule()
{
    const std::string folder = executableFolder();
    if (folder.empty()) return {};
    // The package's own folder is never written, even by a user who could (root).
    if (folder != VORBEL_INSTALLED_BINDIR && ::access(folder.c_str(), W_OK) == 0) return {store::storePath(folder), false};
    // A relative or empty XDG_DATA_HOME is ignored, as the base directory rules say.
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); absolute(xdg)) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!absolute(home)) {
            const passwd* entry = ::getpwuid(::getuid());
            home = entry != nullptr ? entry->pw_dir : nullptr;
        }
        if (!absolute(home)) return {};
        base = std::string(home) + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return {store::storePath(base + "/vorbel"), true};
}

QString defaultStorePath()
{
    const StoreLocation where = storeLocationByRule();
    if (where.path.empty()) return {};
    if (where.dataFolder) {
        const std::string folder = where.path.substr(0, where.path.rfind('/'));
        // A folder that cannot be made shows up as the store that is missing, with its path.
        if (makeFolders(folder)) store::writeEmptyStore(where.path);
    }
    return QFile::decodeName(QByteArray::fromStdString(where.path));
}

}  // namespace cli
