// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/words.h"

#include "cli/command.h"
#include "cli/commands/store_copies.h"
#include "cli/console.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace cli {

using accounts::Outcome;

// Each outcome maps to one of three statuses. Something named that did not match gives kNotFound.
// A user's input the store refuses gives kBadInput. The store file itself gives kStoreTrouble.
int Words::status(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return kDone;
    case Outcome::WrongPassword:
    case Outcome::NoSuchUser:
    case Outcome::NoSuchEntry:
    case Outcome::ChangedMeanwhile:
        return kNotFound;
    case Outcome::EmptyName:
    case Outcome::EmptyPassword:
    case Outcome::PasswordsDiffer:
    case Outcome::SamePassword:
    case Outcome::NameTaken:
    case Outcome::NameRefused:
    case Outcome::NumbersUsedUp:
        return kBadInput;
    case Outcome::Refused:
    case Outcome::ReadOnly:
    case Outcome::Busy:
    case Outcome::Damaged:
    case Outcome::Unreadable:
    case Outcome::Full:
        return kStoreTrouble;
    }
    // Reached only by a value outside the enumerators, which counts as store trouble.
    return kStoreTrouble;
}

// Done gives empty text. The user comes from session.user, and the store path is shown with native
// separators.
QString Words::text(Outcome outcome, const Session& session, const QString& entry)
{
    const QString path = QDir::toNativeSeparators(session.storePath);
    const QString user = QString::fromStdString(session.user);
    switch (outcome) {
    case Outcome::Done:
        return {};
    case Outcome::WrongPassword:
        return tr("Wrong password for %1").arg(user);
    case Outcome::NoSuchUser:
        return tr("No user named %1").arg(user);
    case Outcome::NoSuchEntry:
        return tr("No entry %1").arg(entry);
    case Outcome::ChangedMeanwhile:
        return tr("Entry %1 was changed or deleted by another program; nothing changed").arg(entry);
    case Outcome::EmptyName:
        return tr("The account must not be empty");
    case Outcome::EmptyPassword:
        // The same words emptyPassword() gives, so a command that checks before calling the core
        // says the same thing.
        return emptyPassword();
    case Outcome::PasswordsDiffer:
        return tr("The two passwords differ");
    case Outcome::SamePassword:
        return tr("The new password must differ from the current one, which has been kept in the store in "
                  "plain text");
    case Outcome::NameTaken:
        return tr("A user named %1 exists already").arg(user);
    case Outcome::NameRefused:
        return tr("The name %1 cannot be a user name").arg(user);
    case Outcome::NumbersUsedUp:
        return tr("Entry numbers are used up; nothing added");
    case Outcome::Refused:
        return tr("The store refused the change: %1").arg(path);
    case Outcome::ReadOnly:
        return tr("The store can only be read; changes cannot be saved: %1").arg(path);
    case Outcome::Busy:
        return tr("The store is in use by another program; try again later");
    case Outcome::Damaged:
        // The file itself read well: the damage lies in this user's protected book.
        if (!session.user.empty() && session.connection.isOpen()
            && session.connection.lastFailure() != store::Failure::Damaged)
            return tr("The protected book of %1 is damaged: its keys or sealed texts were changed outside the "
                      "program; nothing was written")
                .arg(user);
        // Used when there is no user, no open connection, or when the connection's own last
        // failure was Damaged.
        return tr("The store is damaged: %1; replace it with a backed-up copy").arg(path);
    case Outcome::Unreadable:
        return tr("Cannot read the store: %1").arg(path);
    case Outcome::Full:
        return tr("The disk is full; the store could not be written: %1; free some space and try again").arg(path);
    }
    return {};
}

// Sound gives nothing. Damaged gives one "damaged:" line per problem, joined with no line end
// after the last.
QString Words::text(store::backup::Health health, const QString& store, const store::backup::Check& check)
{
    using store::backup::Health;
    switch (health) {
    case Health::Sound:
        return {};
    case Health::Damaged: {
        QStringList lines;
        for (const std::string& p : check.problems)
            lines << tr("damaged: %1").arg(QString::fromStdString(p));
        return lines.join(QLatin1Char('\n'));
    }
    case Health::NotAStore:
        return tr("%1 is not a store this program opens: %2").arg(store, copies::problems(check));
    case Health::Busy:
        return tr("The store %1 is busy: another program holds its lock").arg(store);
    case Health::Unreadable:
        return tr("Cannot read %1: %2").arg(store, copies::problems(check));
    }
    return {};
}

// Only Sound counts as done; every other health is store trouble.
int Words::status(store::backup::Health health)
{
    return health == store::backup::Health::Sound ? kDone : kStoreTrouble;
}

// None returns the target itself: the path said on standard output once the copy is made.
QString Words::text(store::backup::CopyFailure failure, const Session& session, const QString& store,
                    const QString& target, const store::backup::Copy& copy)
{
    using store::backup::CopyFailure;
    switch (failure) {
    case CopyFailure::None:
        return target;
    case CopyFailure::Exists:
        return tr("%1 exists; not overwritten").arg(target);
    case CopyFailure::Damaged:
        return tr("The store %1 is damaged; no copy made: %2").arg(store, copies::problems(copy.check));
    case CopyFailure::Busy:
        // Worded and given its status as Outcome::Busy, so a busy store reads the same for copies
        // and other commands.
        return text(Outcome::Busy, session);
    case CopyFailure::Full:
        return tr("No room for %1: the disk is full").arg(target);
    // These three share one message; copy.detail says which of them it was.
    case CopyFailure::NotAStore:
    case CopyFailure::NoAccess:
    case CopyFailure::Other:
        return tr("Cannot write %1: %2").arg(target, QString::fromStdString(copy.detail));
    }
    return {};
}

int Words::status(store::backup::CopyFailure failure)
{
    using store::backup::CopyFailure;
    switch (failure) {
    case CopyFailure::None:
        return kDone;
    // The user named a target that exists, so this is bad input and not store trouble.
    case CopyFailure::Exists:
        return kBadInput;
    case CopyFailure::Busy:
        return status(Outcome::Busy);
    case CopyFailure::Damaged:
    case CopyFailure::Full:
    case CopyFailure::NotAStore:
    case CopyFailure::NoAccess:
    case CopyFailure::Other:
        return kStoreTrouble;
    }
    return kStoreTrouble;
}

QString Words::text(store::backup::Restored outcome, const QString& store, const QString& file,
                    const store::backup::RestoreResult& result)
{
    using store::backup::Restored;
    switch (outcome) {
    // The kept file is named only when result.kept is non-empty.
    case Restored::Done:
        return result.kept.empty() ? tr("Restored %1 from %2").arg(store, file)
                                   : tr("Restored %1 from %2; the store it replaced is kept as %3")
                                         .arg(store, file, copies::path(result.kept));
    case Restored::NotAStore:
        return tr("%1 is not a store this program opens; nothing changed").arg(file);
    case Restored::Damaged:
        return tr("%1 fails the integrity check; nothing changed: %2").arg(file, copies::problems(result.check));
    case Restored::SameFile:
        return tr("%1 is the store itself; nothing changed").arg(file);
    case Restored::InUse:
        return tr("The store %1 is in use by the windows or another vorbel-cli; close them and try "
                  "again. Nothing changed")
            .arg(store);
    case Restored::Failed:
        return tr("Cannot restore %1: %2; nothing changed").arg(store, QString::fromStdString(result.detail));
    }
    return {};
}

// A file the user named that cannot serve is bad input. A store in use, or a restore that failed,
// is store trouble.
int Words::status(store::backup::Restored outcome)
{
    using store::backup::Restored;
    switch (outcome) {
    case Restored::Done:
        return kDone;
    case Restored::NotAStore:
    case Restored::Damaged:
    case Restored::SameFile:
        return kBadInput;
    case Restored::InUse:
    case Restored::Failed:
        return kStoreTrouble;
    }
    return kStoreTrouble;
}

// Any reason other than NotIdentifier or Invisible is worded as reserved.
QString Words::nameRefused(store::NameCheck reason)
{
    if (reason == store::NameCheck::NotIdentifier)
        return tr("A user name takes letters, digits and underscores only, and does not begin with a digit");
    if (reason == store::NameCheck::Invisible)
        return tr("A user name needs at least one visible character; fillers such as U+3164 show nothing");
    return tr("That user name is reserved by the system");
}

QString Words::emptyPassword()
{
    return tr("The password must not be empty");
}

QString Words::storeMissing(const QString& path)
{
    return tr("No store at %1").arg(QDir::toNativeSeparators(path));
}

QString Words::notAStore(const QString& path, const std::string& nativePath)
{
    const QString shown = QDir::toNativeSeparators(path);
    // The file is opened by nativePath, while the message shows path.
    QFile file(QString::fromStdString(nativePath));
    // Only an unencrypted SQLite database starts with its format's name; a store starts with salt.
    if (file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16))
        return tr("%1 is a plain SQLite database, not a store of this program").arg(shown);
    return tr("%1 is not a store of this program (another program's file, or one keyed or formatted otherwise)").arg(shown);
}

// The text goes to standard error and the status comes from the same outcome, so the words and the
// exit code always agree.
int fail(Console& io, Outcome outcome, const Session& session, const QString& entry)
{
    io.err(Words::text(outcome, session, entry));
    return Words::status(outcome);
}

}  // namespace cli
