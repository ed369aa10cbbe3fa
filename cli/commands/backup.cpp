// SPDX-License-Identifier: GPL-3.0-or-later
// backup: a checked copy of the whole store.
#include "cli/commands/commands.h"
#include "cli/commands/store_copies.h"

#include "accounts/accounts.h"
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

class Backup : public StoreCommand {
    Q_DECLARE_TR_FUNCTIONS(Backup)
public:
    Backup()
        : StoreCommand(QStringLiteral("backup"),
                       tr("Copies the whole store, checked, to FILE or to a dated copy in the backups folder."))
    {
        addArgument(QStringLiteral("[FILE]"),
                    tr("where the copy goes; an existing file is not overwritten (default: "
                       "backups/management-YYYY-MM-DD.mdb beside the store, replacing today's copy)"),
                    true);
    }

private:
    int executeOnStore(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        session.connection.close();
        const std::string store = bytes(session.storePath);
        const QStringList args = parser.positionalArguments();
        const bool dated = args.isEmpty();
        std::string target;
        if (dated) {
            if (!backup::makeFolder(store)) {
                cx.io.err(tr("Cannot make the backups folder %1: %2")
                              .arg(path(backup::folderOf(store)), QString::fromLocal8Bit(std::strerror(errno))));
                return kStoreTrouble;
            }
            target = backup::datedPath(store, std::time(nullptr));
        } else {
            target = bytes(args.constFirst());
        }
        const backup::Copy copy =
            backup::copyStore(store, target, backup::Depth::Quick, dated ? backup::Replace::Yes : backup::Replace::No);
        switch (copy.failure) {
        case backup::CopyFailure::None:
            if (dated)
                backup::prune(store);
            cx.io.out(path(target) + QLatin1Char('\n'));
            return kDone;
        case backup::CopyFailure::Exists:
            cx.io.err(tr("%1 exists; not overwritten").arg(path(target)));
            return kBadInput;
        case backup::CopyFailure::Damaged:
            cx.io.err(tr("The store %1 is damaged; no copy made: %2").arg(path(store), problems(copy.check)));
            return kStoreTrouble;
        case backup::CopyFailure::Busy:
            return fail(cx.io, accounts::Outcome::Busy, session);
        case backup::CopyFailure::Full:
            cx.io.err(tr("No room for %1: the disk is full").arg(path(target)));
            return kStoreTrouble;
        default:
            cx.io.err(tr("Cannot write %1: %2").arg(path(target), QString::fromStdString(copy.detail)));
            return kStoreTrouble;
        }
    }
};

}  // namespace

std::unique_ptr<Command> makeBackupCommand()
{
    return std::make_unique<Backup>();
}

}  // namespace cli
