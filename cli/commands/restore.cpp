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
        const QString storePath = chosenStorePath(cx);
        if (storePath.isEmpty()) {
            cx.io.err(tr("No folder for the store: the home folder is unknown; name one with --store FILE"));
            return kStoreTrouble;
        }
        const std::string store = bytes(storePath);
        const QString file = args.constFirst();
        const backup::RestoreResult r = backup::restoreFrom(store, bytes(file));
        switch (r.outcome) {
        case backup::Restored::Done:
            // The store it replaced must not be merged back as this computer's own copy.
            accounts::shared::takeOwnCopy(store);
            cx.io.out(r.kept.empty() ? tr("Restored %1 from %2").arg(path(store), QDir::toNativeSeparators(file))
                                     : tr("Restored %1 from %2; the store it replaced is kept as %3")
                                           .arg(path(store), QDir::toNativeSeparators(file), path(r.kept)));
            cx.io.out(QStringLiteral("\n"));
            return kDone;
        case backup::Restored::NotAStore:
            cx.io.err(tr("%1 is not a store this program opens; nothing changed").arg(QDir::toNativeSeparators(file)));
            return kBadInput;
        case backup::Restored::Damaged:
            cx.io.err(tr("%1 fails the integrity check; nothing changed: %2")
                          .arg(QDir::toNativeSeparators(file), problems(r.check)));
            return kBadInput;
        case backup::Restored::SameFile:
            cx.io.err(tr("%1 is the store itself; nothing changed").arg(QDir::toNativeSeparators(file)));
            return kBadInput;
        case backup::Restored::InUse:
            cx.io.err(tr("The store %1 is in use by the windows or another vorbel-cli; close them and try "
                         "again. Nothing changed")
                          .arg(path(store)));
            return kStoreTrouble;
        case backup::Restored::Failed:
            break;
        }
        cx.io.err(tr("Cannot restore %1: %2; nothing changed").arg(path(store), QString::fromStdString(r.detail)));
        return kStoreTrouble;
    }
};

}  // namespace

std::unique_ptr<Command> makeRestoreCommand()
{
    return std::make_unique<Restore>();
}

}  // namespace cli
