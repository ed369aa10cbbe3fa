// SPDX-License-Identifier: GPL-3.0-or-later
// backup: a checked copy of the whole store.
#include "cli/commands/commands.h"
#include "cli/commands/store_copies.h"

#include "accounts/accounts.h"
#include "accounts/protection.h"
#include "accounts/scrub.h"
#include "cli/console.h"
#include "cli/words.h"
#include "store/backup.h"
#include "store/statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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
        addArgument(QStringLiteral("FILE"),
                    tr("where the copy goes; an existing file is not overwritten (default: "
                       "backups/management-YYYY-MM-DD.mdb beside the store, replacing today's copy)"),
                    true);
        addOption(QCommandLineOption(QStringLiteral("scrub"),
                                     tr("instead of copying, removes USER's entries, sign-in password and key from "
                                        "every copy in the backups folder, leaving no freed page that holds them; "
                                        "other users' books stay as they are"),
                                     QStringLiteral("USER")));
    }

private:
    int executeOnStore(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        // The connection is closed first, so the scrub or the copy works on a file this process no
        // longer holds open.
        session.connection.close();
        const std::string store = bytes(session.storePath);
        if (parser.isSet(QStringLiteral("scrub"))) {
            const QString user = parser.value(QStringLiteral("scrub"));
            session.user = user.toStdString();
            // The scrub takes the store's path, not the open connection, and works on the copies
            // in the backups folder.
            const accounts::PlainCopies done = accounts::scrubUserFromCopies(store, session.user);
            // Each copy already scrubbed is reported, even when the outcome below is a failure.
            for (const std::string& copy : done.paths)
                cx.io.out(tr("%1: %2 removed").arg(path(copy), user) + QLatin1Char('\n'));
            if (done.outcome != accounts::Outcome::Done) {
                // session.user is cleared again before fail is called.
                session.user.clear();
                return fail(cx.io, done.outcome, session);
            }
            if (done.paths.empty())
                cx.io.out(tr("No copy in %1 holds %2").arg(path(backup::folderOf(store)), user) + QLatin1Char('\n'));
            return kDone;
        }
        const QStringList args = parser.positionalArguments();
        // Without FILE the copy is a dated one in the backups folder: the folder is made if
        // needed, today's copy is replaced, and old copies are pruned afterwards.
        const bool dated = args.isEmpty();
        std::string target;
        if (dated) {
            if (!backup::makeFolder(store)) {
                // errno is read right after makeFolder fails, before any other call can change it.
                cx.io.err(tr("Cannot make the backups folder %1: %2")
                              .arg(path(backup::folderOf(store)), QString::fromLocal8Bit(std::strerror(errno))));
                return kStoreTrouble;
            }
            target = backup::datedPath(store, std::time(nullptr));
        } else {
            target = bytes(args.constFirst());
        }
        // Only a dated copy may replace an existing file; a FILE named on the command line is
        // never overwritten. Depth::Quick is used here, where check uses Depth::Full.
        const backup::Copy copy =
            backup::copyStore(store, target, backup::Depth::Quick, dated ? backup::Replace::Yes : backup::Replace::No);
        // The same text serves both cases: the reason on failure, the report on success.
        const QString told = Words::text(copy.failure, session, path(store), path(target), copy);
        if (copy.failure != backup::CopyFailure::None) {
            cx.io.err(told);
            return Words::status(copy.failure);
        }
        // Pruning runs only after a successful dated copy, never after a copy to a named FILE.
        if (dated)
            backup::prune(store);
        cx.io.out(told + QLatin1Char('\n'));
        return kDone;
    }
};

}  // namespace

std::unique_ptr<Command> makeBackupCommand()
{
    return std::make_unique<Backup>();
}

}  // namespace cli
