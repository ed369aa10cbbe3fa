// SPDX-License-Identifier: GPL-3.0-or-later
// Where vorbel-cli finds the store when --store names none: the windows' rule. A copy whose folder
// the user can write keeps the store beside itself; an installed copy (or one in a folder the
// user cannot write) uses $XDG_DATA_HOME/vorbel, by default ~/.local/share/vorbel, made 0700 with
// the empty store in it on first use, as the windows' first start does.
#pragma once

#include <QString>

#include <string>

namespace cli {

// The rule alone, from /proc/self/exe, access(2) and the environment; nothing is made. Empty
// when no folder can be known (no home folder). Bytes as the system names the file.
struct StoreLocation {
    std::string path;
    bool dataFolder = false;
};
StoreLocation storeLocationByRule();

// The rule's store path, with the data folder and its empty store made when the rule chose it.
QString defaultStorePath();

}  // namespace cli
