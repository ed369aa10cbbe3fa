// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/location.h"

#include "store/new_store.h"
#include "store/store.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VORBEL_INSTALLED_BINDIR
#define VORBEL_INSTALLED_BINDIR ""
#endif

namespace store {

std::string folderOf(std::string_view executable)
{
    const size_t slash = executable.rfind('/');
    if (slash == std::string_view::npos) return {};
    std::string_view folder = executable.substr(0, slash);
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    if (folder.empty()) return executable.front() == '/' ? "/" : "";
    return std::string(folder);
}

Choice chooseProgramDirectory(const Surroundings& s)
{
    const std::string folder = folderOf(s.executable);
    if (folder.empty()) return {};
    // The book the user keeps beside the program is never hidden behind a new empty one.
    if (s.storeBeside || (s.folderWritable && folder != s.installedFolder)) return {folder, false};
    // A relative or empty XDG_DATA_HOME is to be ignored, as the base directory rules say.
    std::string base;
    if (s.xdgDataHome && !s.xdgDataHome->empty() && s.xdgDataHome->front() == '/')
        base = *s.xdgDataHome;
    else if (s.home && !s.home->empty() && s.home->front() == '/')
        base = *s.home + "/.local/share";
    else
        return {};
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return {base + (base.back() == '/' ? "" : "/") + "vorbel", true};
}

namespace {

// Makes the folder and its missing parents, each 0700 (the umask may only narrow that).
bool makeFolders(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const std::string parent = folderOf(path);
    if (!parent.empty() && parent != path && !makeFolders(parent)) return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

bool prepareDataFolder(const std::string& directory)
{
    struct stat st {};
    const bool existed = ::stat(directory.c_str(), &st) == 0;
    if (!makeFolders(directory)) return false;
    // The folder holds the user's passwords: only a folder made here is narrowed to the user,
    // one the user set up differently is left as it is.
    if (!existed) ::chmod(directory.c_str(), 0700);
    writeEmptyStore(storePath(directory));
    return true;
}

Surroundings currentSurroundings()
{
    Surroundings s;
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) break;
        if (static_cast<size_t>(n) < buffer.size()) {
            s.executable.assign(buffer.data(), static_cast<size_t>(n));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const std::string folder = folderOf(s.executable);
    s.folderWritable = !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
    struct stat st {};
    s.storeBeside = !folder.empty() && ::stat(storePath(folder).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    s.installedFolder = VORBEL_INSTALLED_BINDIR;
    s.xdgDataHome = environment("XDG_DATA_HOME");
    s.home = environment("HOME");
    if (!s.home || s.home->empty()) {
        if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
            s.home = std::string(entry->pw_dir);
    }
    return s;
}

Choice programDirectoryByRule()
{
    const Choice choice = chooseProgramDirectory(currentSurroundings());
    // A folder that cannot be made shows up as the store that cannot be opened, with its path.
    if (!choice.directory.empty() && choice.dataFolder) prepareDataFolder(choice.directory);
    return choice;
}

}  // namespace store
