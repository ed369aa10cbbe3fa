// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

namespace cli {

// Each call builds fresh instances, in the order the help lists them; a new command needs its
// factory declared in commands.h and pushed here.
std::vector<std::unique_ptr<Command>> allCommands()
{
    std::vector<std::unique_ptr<Command>> all;
    all.push_back(makeUsersCommand());
    all.push_back(makeLsCommand());
    all.push_back(makeShowCommand());
    all.push_back(makeSearchCommand());
    all.push_back(makeAddCommand());
    all.push_back(makeEditCommand());
    all.push_back(makeRmCommand());
    all.push_back(makeClipCommand());
    all.push_back(makeGenerateCommand());
    all.push_back(makeUseraddCommand());
    all.push_back(makePasswdCommand());
    all.push_back(makeImportCommand());
    all.push_back(makeExportCommand());
    all.push_back(makeProtectCommand());
    all.push_back(makeUnprotectCommand());
    all.push_back(makeBackupCommand());
    all.push_back(makeRestoreCommand());
    all.push_back(makeCheckCommand());
    all.push_back(makeMergeCommand());
    return all;
}

}  // namespace cli
