// SPDX-License-Identifier: GPL-3.0-or-later
// The program directory: where the store, skin.ini and the skin library live. Kept as the bytes
// the system names it by, since a folder name need not be valid UTF-8 (a GBK-named folder that an
// unzipped Chinese archive leaves); paths never pass through QString on their way to the system.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace shell {

class DirPath {
public:
    DirPath() = default;
    explicit DirPath(std::string bytes) : bytes_(std::move(bytes)) {}
    // Qt callers (tests, benchmarks) name directories with QString; such a name is valid text.
    DirPath(const QString& path);  // NOLINT(google-explicit-constructor)

    const std::string& bytes() const { return bytes_; }
    std::string file(std::string_view name) const;  // the path of a file in the directory
    QString text() const;                           // for messages only
    bool operator==(const DirPath&) const = default;

private:
    std::string bytes_;
};

// The folder of an executable path, without a trailing separator ("/" for the root); empty when
// the path names no folder.
std::string folderOf(std::string_view executable);

// What the choice of directory reads, so that tests can give it.
struct Surroundings {
    std::string executable;               // the running executable's path
    bool folderWritable = false;          // whether this user may write the executable's folder
    bool storeBeside = false;             // whether a store lies in the executable's folder
    std::string installedFolder;          // where the package puts the program (never written)
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;      // the user's home folder, when known
};

struct Choice {
    std::string directory;    // empty: unknown
    bool dataFolder = false;  // the user's own data folder rather than the executable's folder
};

// A copy with a store beside it always uses that store, even when it cannot write there (a
// read-only stick or share: the store then opens read-only); a copy whose folder the user can
// write keeps everything beside itself; any other copy (an installed one) uses
// $XDG_DATA_HOME/vorbel, by default ~/.local/share/vorbel.
Choice chooseProgramDirectory(const Surroundings& s);

// Makes the data folder (0700, with any missing parents) and writes the empty store there when
// it has none. An existing store is never touched. False when the folder cannot be made.
bool prepareDataFolder(const std::string& directory);

// The running program's surroundings: /proc/self/exe, access(2), the environment, the password
// database.
Surroundings currentSurroundings();

// Chooses and, for a data folder, prepares the program directory. When it cannot be known, says
// so in a message box and ends the process with exit code -1, having written nothing.
DirPath programDirectory();

QString unknownDirectoryText();

}  // namespace shell
