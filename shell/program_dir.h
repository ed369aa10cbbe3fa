// SPDX-License-Identifier: GPL-3.0-or-later
// The program directory: where the store, skin.ini and the skin library live. Kept as the bytes
// the system names it by, since a folder name need not be valid UTF-8 (a GBK-named folder that an
// unzipped Chinese archive leaves); paths never pass through QString on their way to the system.
#pragma once

#include "store/location.h"

#include <QString>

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

// The rule itself lives below the windows and vorbel-cli (store/location.h); these names stay
// for the windows' callers.
using store::Choice;
using store::chooseProgramDirectory;
using store::currentSurroundings;
using store::folderOf;
using store::prepareDataFolder;
using store::Surroundings;

// Chooses and, for a data folder, prepares the program directory. When it cannot be known, says
// so in a message box and ends the process with exit code -1, having written nothing.
DirPath programDirectory();

QString unknownDirectoryText();

}  // namespace shell
