// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/words.h"

#include "cli/command.h"
#include "cli/console.h"

#include <QDir>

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
        return tr("The password must not be empty");
    case Outcome::PasswordsDiffer:
        return tr("The two passwords differ");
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
    return tr("That user name is reserved by the system");
}

QString Words::storeMissing(const QString& path)
{
    return tr("No store at %1").arg(QDir::toNativeSeparators(path));
}

int fail(Console& io, Outcome outcome, const Session& session, const QString& entry)
{
    io.err(Words::text(outcome, session, entry));
    return Words::status(outcome);
}

}  // namespace cli
