// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/words.h"

#include "cli/command.h"
#include "cli/console.h"

#include <QDir>
#include <QFile>

namespace cli {

using accounts::Outcome;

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
    return kStoreTrouble;
}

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
        return tr("The store is damaged: %1; replace it with a backed-up copy").arg(path);
    case Outcome::Unreadable:
        return tr("Cannot read the store: %1").arg(path);
    case Outcome::Full:
        return tr("The disk is full; the store could not be written: %1; free some space and try again").arg(path);
    }
    return {};
}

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
    QFile file(QString::fromStdString(nativePath));
    // Only an unencrypted SQLite database starts with its format's name; a store starts with salt.
    if (file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16))
        return tr("%1 is a plain SQLite database, not a store of this program").arg(shown);
    return tr("%1 is not a store of this program (another program's file, or one keyed or formatted otherwise)").arg(shown);
}

int fail(Console& io, Outcome outcome, const Session& session, const QString& entry)
{
    io.err(Words::text(outcome, session, entry));
    return Words::status(outcome);
}

}  // namespace cli
