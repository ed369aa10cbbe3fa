// SPDX-License-Identifier: GPL-3.0-or-later
// backup, restore and check: copies of the whole store, and whether it is sound.
#include "cli/commands/commands.h"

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

namespace backup = store::backup;

std::string bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString path(const std::string& bytes)
{
    return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(bytes)));
}

QString problems(const backup::Check& c)
{
    QStringList lines;
    for (const std::string& p : c.problems)
        lines << QString::fromStdString(p);
    return lines.join(QStringLiteral("; "));
}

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

class Check : public Command {
    Q_DECLARE_TR_FUNCTIONS(Check)
public:
    Check()
        : Command(QStringLiteral("check"),
                  tr("Checks the whole store and every user's entries; exit status 3 when not sound."))
    {
    }

    bool opensStore() const override { return true; }

private:
    int execute(Context& cx, const QCommandLineParser&) override
    {
        const QString storePath = chosenStorePath(cx);
        if (storePath.isEmpty()) {
            cx.io.err(tr("No folder for the store: the home folder is unknown; name one with --store FILE"));
            return kStoreTrouble;
        }
        if (!QFileInfo(storePath).isFile()) {
            cx.io.err(Words::storeMissing(storePath));
            return kStoreTrouble;
        }
        const std::string store = bytes(storePath);
        const backup::Check whole = backup::checkStore(store, backup::Depth::Full);
        switch (whole.health) {
        case backup::Health::Sound:
            break;
        case backup::Health::Damaged:
            for (const std::string& p : whole.problems)
                cx.io.err(tr("damaged: %1").arg(QString::fromStdString(p)));
            break;
        case backup::Health::NotAStore:
            cx.io.err(tr("%1 is not a store this program opens: %2").arg(path(store), problems(whole)));
            return kStoreTrouble;
        case backup::Health::Busy:
            cx.io.err(tr("The store %1 is busy: another program holds its lock").arg(path(store)));
            return kStoreTrouble;
        case backup::Health::Unreadable:
            cx.io.err(tr("Cannot read %1: %2").arg(path(store), problems(whole)));
            return kStoreTrouble;
        }
        // Every user's entries, read as the windows read them.
        bool sound = whole.health == backup::Health::Sound;
        store::Connection c;
        const store::LockWait wait;
        if (!c.open(store, store::kDatabasePassword)) {
            cx.io.err(tr("Cannot open %1: %2").arg(path(store), QString::fromStdString(c.lastError())));
            return kStoreTrouble;
        }
        const store::Result users = c.query(store::sql::userList());
        if (users.isFailure()) {
            cx.io.err(tr("The user directory cannot be read: %1").arg(QString::fromStdString(c.lastError())));
            return kStoreTrouble;
        }
        // Taken out first: a connection keeps only its newest results readable.
        std::vector<std::string> names;
        for (store::Result u = users; !u.atEnd(); u.moveNext())
            names.push_back(store::readAsText(u.read(1)));
        std::size_t entryCount = 0;
        for (const std::string& name : names) {
            const QString shown = QString::fromStdString(name);
            if (!store::tableExistsExactly(c, name)) {
                cx.io.err(tr("user %1: no entry table").arg(shown));
                sound = false;
                continue;
            }
            const store::Result entries = c.query(store::sql::entryListing(name));
            if (entries.isFailure()) {
                cx.io.err(tr("user %1: entries cannot be read: %2").arg(shown, QString::fromStdString(c.lastError())));
                sound = false;
                continue;
            }
            entryCount += entries.rowCount();
        }
        if (!sound)
            return kStoreTrouble;
        cx.io.out(tr("%1: sound; %2 users, %3 entries").arg(path(store)).arg(names.size()).arg(entryCount)
                  + QLatin1Char('\n'));
        return kDone;
    }
};

}  // namespace

std::unique_ptr<Command> makeBackupCommand()
{
    return std::make_unique<Backup>();
}

std::unique_ptr<Command> makeRestoreCommand()
{
    return std::make_unique<Restore>();
}

std::unique_ptr<Command> makeCheckCommand()
{
    return std::make_unique<Check>();
}

}  // namespace cli
