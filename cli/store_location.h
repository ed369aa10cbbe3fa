// Where vorbel-cli finds the store when --store names none: the windows' rule. A copy whose folder
// the user can write keeps the store beside itself; an installed copy (or one in a folder the
// user cannot write) uses $XDG_DATA_HOME/vorbel, by default ~/.local/share/vorbel, made 0700 with
// the empty store in it on first use, as the windows' first start does.
#pragma once

#include <QString>

namespace cli {

// The store path, or empty when no folder can be known (no home folder).
QString defaultStorePath();

}  // namespace cli
