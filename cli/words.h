// SPDX-License-Identifier: GPL-3.0-or-later
// How vorbel-cli words an outcome of the account core, and which exit status it gives.
#pragma once

#include "accounts/accounts.h"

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
    static QString storeMissing(const QString& path);
    static QString emptyPassword();
    // A file that opens as no store of this program: a plain SQLite database, another key or format.
    static QString notAStore(const QString& path, const std::string& nativePath);
};

// Says the outcome on standard error and gives its exit status.
int fail(Console& io, accounts::Outcome outcome, const Session& session, const QString& entry = {});

}  // namespace cli
