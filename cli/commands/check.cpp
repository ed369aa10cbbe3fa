// SPDX-License-Identifier: GPL-3.0-or-later
// check: whether the whole store and every user's entries are sound.
#include "cli/commands/commands.h"
#include "cli/commands/store_copies.h"

#include "accounts/accounts.h"
#include "accounts/protection.h"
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

// A plain Command rather than a StoreCommand: it opens the store itself, so no fold-in runs and no
// write check is made, and it keeps reading past a damaged file.
class Check : public Command {
    Q_DECLARE_TR_FUNCTIONS(Check)
public:
    Check()
        : Command(QStringLiteral("check"),
                  tr("Checks the whole store and every user's entries; exit status 3 when not sound. A protected "
                     "book is opened only with --user: its password is asked and every sealed text opened."))
    {
        addOption(QCommandLineOption(QStringLiteral("user"), tr("opens NAME's protected book and every sealed text in it"),
                                     QStringLiteral("NAME")));
    }

    // True, so the store's key is derived while the program starts, though execute opens the
    // connection itself.
    bool opensStore() const override { return true; }

private:
    int execute(Context& cx, const QCommandLineParser& parser) override
    {
        // Empty when --user is left out; then no protected book is opened, and each one is only
        // listed as not opened.
        const std::string opening = parser.value(QStringLiteral("user")).toStdString();
        const QString storePath = chosenStorePath(cx);
        if (storePath.isEmpty()) {
            cx.io.err(tr("No folder for the store: the home folder is unknown; name one with --store FILE"));
            return kStoreTrouble;
        }
        // A missing file is refused here, before checkStore is asked to read it.
        if (!QFileInfo(storePath).isFile()) {
            cx.io.err(Words::storeMissing(storePath));
            return kStoreTrouble;
        }
        const std::string store = bytes(storePath);
        const backup::Check whole = backup::checkStore(store, backup::Depth::Full);
        // A sound store gives an empty text, so nothing is printed for it.
        if (const QString told = Words::text(whole.health, path(store), whole); !told.isEmpty())
            cx.io.err(told);
        // A damaged store is still read through, to name what it holds.
        if (whole.health != backup::Health::Sound && whole.health != backup::Health::Damaged)
            return Words::status(whole.health);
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
        // Column 1 of the user list is the name; every name is copied out before the next query
        // replaces this result.
        for (store::Result u = users; !u.atEnd(); u.moveNext())
            names.push_back(store::readAsText(u.read(1)));
        // An unknown --user is refused before any book is read, so no password is asked for
        // nothing.
        if (!opening.empty() && std::find(names.begin(), names.end(), opening) == names.end()) {
            cx.io.err(tr("No user named %1").arg(QString::fromStdString(opening)));
            return kNotFound;
        }
        std::size_t entryCount = 0;
        QStringList notOpened;
        for (const std::string& name : names) {
            const QString shown = QString::fromStdString(name);
            // A user without its table makes the store unsound, but the other users are still
            // checked.
            if (!store::tableExistsExactly(c, name)) {
                cx.io.err(tr("user %1: no entry table").arg(shown));
                sound = false;
                continue;
            }
            // A protection state that cannot be read counts as damage to that book alone; the loop
            // goes on to the next user.
            const accounts::Protection protection = accounts::isProtected(c, name);
            if (protection.outcome != accounts::Outcome::Done) {
                cx.io.err(tr("user %1: the protected book is damaged: its keys were changed outside the program")
                              .arg(shown));
                sound = false;
                continue;
            }
            // A protected book that is not the one named is listed as not opened, yet its rows are
            // still counted below, since there is no continue.
            if (protection.on && name != opening) {
                notOpened << shown;
            } else if (protection.on) {
                const std::optional<QString> password = cx.io.askSecret(tr("Password for %1: ").arg(shown));
                // A refused or empty prompt stops the whole check with kBadInput, unlike damage,
                // which only marks the store unsound.
                if (!password) {
                    cx.io.err(tr("No password given for %1").arg(shown));
                    return kBadInput;
                }
                const accounts::Outcome signedIn = accounts::checkSignIn(c, name, password->toStdString());
                // Only WrongPassword stops the check; any other failure to sign in falls through
                // to listed and is reported as damage.
                if (signedIn == accounts::Outcome::WrongPassword) {
                    cx.io.err(tr("Wrong password for %1").arg(shown));
                    return kNotFound;
                }
                // listEntries opens every sealed text, so one that does not open shows up as a
                // non-Done outcome here.
                const accounts::Outcome listed =
                    signedIn == accounts::Outcome::Done ? accounts::listEntries(c, name).outcome : signedIn;
                if (listed != accounts::Outcome::Done) {
                    cx.io.err(tr("user %1: the protected book is damaged: a key or a sealed text does not open")
                                  .arg(shown));
                    sound = false;
                    continue;
                }
            }
            const store::Result entries = c.query(store::sql::entryListing(name));
            if (entries.isFailure()) {
                cx.io.err(tr("user %1: entries cannot be read: %2").arg(shown, QString::fromStdString(c.lastError())));
                sound = false;
                continue;
            }
            // rowCount counts rows of the listing; the sealed texts are not read for this count.
            entryCount += entries.rowCount();
        }
        // Reached only after the loop finishes, whether or not the store proved sound.
        accounts::signOut();
        if (!notOpened.isEmpty())
            cx.io.out(tr("protected books not opened (check --user NAME opens one): %1").arg(notOpened.join(QStringLiteral(", ")))
                      + QLatin1Char('\n'));
        // The list of books not opened is printed before this return, so an unsound store still
        // names them.
        if (!sound)
            return kStoreTrouble;
        // With protected books left unread the summary says "as far as read"; the counts still
        // include their rows.
        if (notOpened.isEmpty())
            cx.io.out(tr("%1: sound; %2 users, %3 entries").arg(path(store)).arg(names.size()).arg(entryCount)
                      + QLatin1Char('\n'));
        else
            cx.io.out(tr("%1: sound as far as read, without the protected books not opened; %2 users, %3 entries")
                          .arg(path(store))
                          .arg(names.size())
                          .arg(entryCount)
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
