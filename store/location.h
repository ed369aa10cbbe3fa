// SPDX-License-Identifier: GPL-3.0-or-later
// Where the store lives, for the windows and vorbel-cli alike: beside the program, or the user's
// data folder. Paths are the bytes the system names them by (a folder name need not be valid
// UTF-8); no Qt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace store {

// The folder of an executable path, without a trailing separator ("/" for the root); empty when
// the path names no folder.
std::string folderOf(std::string_view executable);

// What the choice of folder reads, so that tests can give it.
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

// The running program's choice, with the data folder prepared when it is the one chosen. Empty
// directory when no folder can be known.
Choice programDirectoryByRule();

}  // namespace store
