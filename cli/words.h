// SPDX-License-Identifier: GPL-3.0-or-later
// How vorbel-cli words an outcome of the account core, and which exit status it gives.
#pragma once

#include "accounts/accounts.h"
#include "store/backup.h"

#include <QCoreApplication>
#include <QString>

namespace cli {

class Console;
struct Session;

class Words {
    Q_DECLARE_TR_FUNCTIONS(Words)
public:
    static int status(accounts::Outcome outcome);
    // One line; user names the user, entry the entry as the command line named it.
    static QString text(accounts::Outcome outcome, const Session& session, const QString& entry = {});
    static QString nameRefused(store::NameCheck reason);

    // The copies' results. `store` and the other file are named as the user reads them; a check's
    // problems come with it. A value that is no failure words what is said on standard output, or
    // nothing.
    static QString text(store::backup::Health health, const QString& store, const store::backup::Check& check);
    static int status(store::backup::Health health);
    static QString text(store::backup::CopyFailure failure, const Session& session, const QString& store,
                        const QString& target, const store::backup::Copy& copy);
    static int status(store::backup::CopyFailure failure);
    static QString text(store::backup::Restored outcome, const QString& store, const QString& file,
                        const store::backup::RestoreResult& result);
    static int status(store::backup::Restored outcome);
    static QString storeMissing(const QString& path);
    static QString emptyPassword();
    // A file that opens as no store of this program: a plain SQLite database, another key or format.
    static QString notAStore(const QString& path, const std::string& nativePath);
};

// Says the outcome on standard error and gives its exit status.
int fail(Console& io, accounts::Outcome outcome, const Session& session, const QString& entry = {});

}  // namespace cli
