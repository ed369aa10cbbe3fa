// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/sync_folder.h"

#include "store/backup.h"
#include "store/store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace store::sync {

namespace {

// Cuts the path at its last slash: "/a/b.mdb" gives "/a", "/b.mdb" gives "/" (the root is kept
// rather than emptied), and a bare "b.mdb" gives ".".
std::string folderOfStore(const std::string& storePath)
{
    const std::size_t slash = storePath.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : storePath.substr(0, slash == 0 ? 1 : slash);
}

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The store's name without ".mdb".
std::string stemOf(const std::string& storeName)
{
    return endsWith(storeName, ".mdb") ? storeName.substr(0, storeName.size() - 4) : storeName;
}

}  // namespace

FileId fileAt(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino};
}

std::vector<std::string> localOnly()
{
    // Each line starts with "/", which anchors it to the synced folder's root, so only the
    // top-level backups folder and the store's own journal files match.
    const std::string store = std::string("/") + kStoreFileName;
    return {std::string("/") + backup::kFolderName, store + "-journal", store + "-wal", store + "-shm"};
}

bool keepLocalFilesLocal(const std::string& storePath)
{
    const std::string folder = folderOfStore(storePath);
    struct stat st {};
    // Without .stfolder the folder is not a Syncthing folder, so nothing needs writing and that
    // counts as success.
    if (::stat((folder + "/.stfolder").c_str(), &st) != 0)
        return true;
    const std::string ignore = folder + "/.stignore";
    std::string text;
    {
        // When .stignore is missing or unreadable, the copy yields no characters and text stays
        // empty, so the file is then made from the added lines alone.
        std::ifstream in(ignore, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    std::vector<std::string> lines;
    std::istringstream read(text);
    for (std::string line; std::getline(read, line);) {
        // Lines saved with CRLF endings still match because the carriage return is dropped.
        // Otherwise lines are compared whole, so a wanted line with extra spaces counts as
        // missing.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    std::string added;
    for (const std::string& want : localOnly())
        if (std::find(lines.begin(), lines.end(), want) == lines.end())
            added += want + "\n";
    if (added.empty())
        return true;
    // The added lines must start on a line of their own, so a last line without a newline gets one
    // first.
    if (!text.empty() && text.back() != '\n')
        text += "\n";
    // The marker line is added only once, so a later run that adds more lines does not repeat it.
    if (text.find("// Vorbel") == std::string::npos)
        text += "// Vorbel: each computer's own\n";
    text += added;
    // Written beside and renamed over, so that Syncthing never reads half a file.
    const std::string temp = ignore + ".vorbel-new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    // rename replaces .stignore in one step. On failure the temporary file is removed and the old
    // .stignore stays as it was.
    if (std::rename(temp.c_str(), ignore.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool isConflictCopyName(const std::string& name, const std::string& storeName)
{
    const std::string stem = stemOf(storeName);
    // The name must start with the store's stem, end in ".mdb" and not be the store itself. rest
    // is what lies between: "management.sync-conflict-X.mdb" beside "management.mdb" leaves
    // ".sync-conflict-X".
    if (name.rfind(stem, 0) != 0 || !endsWith(name, ".mdb") || name == storeName)
        return false;
    const std::string rest = name.substr(stem.size(), name.size() - stem.size() - 4);
    // The bracketed form needs " (" first, ")" last and "conflicted copy" somewhere inside. An
    // empty rest fails the first test, so back() is never read on it.
    return rest.rfind(".sync-conflict-", 0) == 0 || rest.rfind("_conflict-", 0) == 0
           || (rest.rfind(" (", 0) == 0 && rest.back() == ')' && rest.find("conflicted copy") != std::string::npos);
}

std::vector<std::string> conflictCopies(const std::string& storePath)
{
    std::vector<std::string> names;
    const std::string folder = folderOfStore(storePath);
    const std::string storeName = nameOf(storePath);
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (isConflictCopyName(e->d_name, storeName))
                names.emplace_back(e->d_name);
        ::closedir(d);
    }
    // Names are sorted before the folder is put in front of them, so the order is the byte order
    // of the file names alone.
    std::sort(names.begin(), names.end());
    for (std::string& n : names)
        n = folder + "/" + n;
    return names;
}

bool makeOwnCopyFolder(const std::string& storePath)
{
    if (!backup::makeFolder(storePath))
        return false;
    const std::string own = ownCopyPath(storePath);
    const std::string folder = own.substr(0, own.find_last_of('/'));
    // A folder that already exists counts as success, and its mode is then left as it is. The
    // umask can narrow 0700 further.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string moveToBackups(const std::string& storePath, const std::string& file)
{
    if (!backup::makeFolder(storePath))
        return {};
    const std::string folder = backup::folderOf(storePath);
    const std::size_t slash = file.find_last_of('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    // Target names: n = 0 keeps "a.mdb", then "a-1.mdb", "a-2.mdb" and so on, with the number
    // placed before the last dot. After 1000 taken names the function answers "".
    for (int n = 0; n < 1000; ++n) {
        std::string target = folder + "/" + name;
        if (n > 0) {
            const std::size_t dot = name.rfind('.');
            target = folder + "/" + name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot);
        }
        // link + unlink: never replaces a file already there.
        if (::link(file.c_str(), target.c_str()) == 0) {
            ::unlink(file.c_str());
            return target;
        }
        // Any error other than a taken name ends the attempt, for example a target on another file
        // system.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

std::string ownCopyPath(const std::string& storePath)
{
    return backup::folderOf(storePath) + "/this-computer/" + nameOf(storePath);
}

}  // namespace store::sync
