// SPDX-License-Identifier: GPL-3.0-or-later
// restore: a checked copy of the store put in its place.
#include "cli/commands/commands.h"
#include "cli/commands/store_copies.h"

#include "accounts/accounts.h"
#include "accounts/shared_folder.h"
#include "cli/console.h"
#include "cli/words.h"
#include "store/backup.h"
#include "store/statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <vector>

namespace cli {

namespace {

using namespace copies;

// Registers the restore command, which needs the store's path but opens no book. It takes exactly
// one FILE, works out where the store lives, and hands both paths to backup::restoreFrom, whose
// outcome picks both the text (through Words::text) and the exit status. Only after a successful
// restore is the replaced store kept out of merging as this computer's own copy, and the text
// printed on standard output.
class Restore : public Command {
    Q_DECLARE_TR_FUNCTIONS(Restore)
public:
    Restore()
        : Command(QStringLiteral("restore"),
                  tr("Puts a copy of FILE in the store's place, keeping the store it replaces as a backup."))
    {
        addArgument(QStringLiteral("FILE"), tr("a copy of the store, checked whole before it is used"));
    }

    bool opensStore() const override { return true; }

private:
    int execute(Context& cx, const QCommandLineParser& parser) override
    {
        const QStringList args = parser.positionalArguments();
        if (args.size() != 1)
            return usageError(cx, tr("restore takes one FILE"));
        // An empty path means there is nowhere to put the store, so the command stops with
        // kStoreTrouble before any file is touched.
        const QString storePath = chosenStorePath(cx);
        if (storePath.isEmpty()) {
            cx.io.err(tr("No folder for the store: the home folder is unknown; name one with --store FILE"));
            return kStoreTrouble;
        }
        // The backup layer gets both paths in the system's file-name encoding, while path() and
        // toNativeSeparators give the forms shown to the user.
        const std::string store = bytes(storePath);
        const QString file = args.constFirst();
        const backup::RestoreResult r = backup::restoreFrom(store, bytes(file));
        const QString told = Words::text(r.outcome, path(store), QDir::toNativeSeparators(file), r);
        if (r.outcome != backup::Restored::Done) {
            cx.io.err(told);
            return Words::status(r.outcome);
        }
        // The store it replaced must not be merged back as this computer's own copy.
        accounts::shared::takeOwnCopy(store);
        cx.io.out(told);
        cx.io.out(QStringLiteral("\n"));
        return kDone;
    }
};

}  // namespace

std::unique_ptr<Command> makeRestoreCommand()
{
    return std::make_unique<Restore>();
}

}  // namespace cli
