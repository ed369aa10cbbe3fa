// SPDX-License-Identifier: GPL-3.0-or-later
// check: whether the whole store and every user's entries are sound.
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

std::unique_ptr<Command> makeCheckCommand()
{
    return std::make_unique<Check>();
}

}  // namespace cli
