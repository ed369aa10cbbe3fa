// SPDX-License-Identifier: GPL-3.0-or-later
// One factory per command, each in the file named after its command; commands.cpp lists them.
#pragma once

#include "cli/command.h"

#include <memory>

namespace accounts {
struct MergeReport;
}

namespace cli {

std::unique_ptr<Command> makeUsersCommand();
std::unique_ptr<Command> makeLsCommand();
std::unique_ptr<Command> makeShowCommand();
std::unique_ptr<Command> makeSearchCommand();
std::unique_ptr<Command> makeAddCommand();
std::unique_ptr<Command> makeEditCommand();
std::unique_ptr<Command> makeRmCommand();
std::unique_ptr<Command> makeClipCommand();
std::unique_ptr<Command> makeGenerateCommand();
std::unique_ptr<Command> makeUseraddCommand();
std::unique_ptr<Command> makePasswdCommand();
std::unique_ptr<Command> makeImportCommand();
std::unique_ptr<Command> makeExportCommand();
std::unique_ptr<Command> makeProtectCommand();
std::unique_ptr<Command> makeUnprotectCommand();

// What protecting a book means for its user, said once it is protected (protect, useradd --protected).
QString protectedNotice(const QString& user);
std::unique_ptr<Command> makeBackupCommand();
std::unique_ptr<Command> makeRestoreCommand();
std::unique_ptr<Command> makeCheckCommand();
std::unique_ptr<Command> makeMergeCommand();
// What a merge did, and a protected book it left to its user (merge, and every command's fold-in).
QString mergeSummary(const accounts::MergeReport& r, const QString& from);
QString protectedLeftText(const QString& user, const QString& kept);

}  // namespace cli
