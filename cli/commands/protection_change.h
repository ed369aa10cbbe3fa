// SPDX-License-Identifier: GPL-3.0-or-later
// What protect and unprotect share: one flow, each command stating only its texts and its change.
#pragma once

#include "accounts/protection.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/words.h"

#include <optional>
#include <string>

namespace cli::protecting {

// Protection changes nothing a user sees in the windows, so the command says what it does mean.
class Protection {
    Q_DECLARE_TR_FUNCTIONS(Protection)
public:
    static QString protectedNow(const QString& user)
    {
        return tr("The book of %1 is protected now: its entries are sealed under a key that only %1's password "
                  "opens.\n")
                   .arg(user)
               + tr("Older copies of the program cannot sign in as %1 and show only sealed texts.\n").arg(user)
               + tr("A forgotten password cannot be recovered: the entries are lost with it.\n");
    }
};

// Asks USER's password once; nullopt (with its line said) when none was given.
inline std::optional<std::string> askPassword(Context& cx, const QString& user)
{
    const std::optional<QString> password = cx.io.askSecret(BookCommand::tr("Password for %1: ").arg(user));
    if (!password) {
        cx.io.err(BookCommand::tr("No password given for %1").arg(user));
        return std::nullopt;
    }
    return password->toStdString();
}

// Protect and unprotect alike: the book's state read first, the password asked only when that state
// is to change.
class ProtectionChange : public StoreCommand {
public:
    using StoreCommand::StoreCommand;

protected:
    // Whether the book is protected once the command is done.
    virtual bool protects() const = 0;
    virtual QString unchanged(const QString& user) const = 0;
    virtual accounts::Outcome change(Session& session, const std::string& password) const = 0;
    virtual QString changed(const QString& user) const = 0;

private:
    bool changesStore() const override { return true; }

    int executeOnStore(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        const QString user = parser.positionalArguments().constFirst();
        session.user = user.toStdString();
        accounts::Protection now;
        {
            const store::LockWait wait;
            now = accounts::isProtected(session.connection, session.user);
        }
        if (now.outcome != accounts::Outcome::Done) return fail(cx.io, now.outcome, session);
        if (now.on == protects()) {
            cx.io.out(unchanged(user));
            return kDone;
        }
        const std::optional<std::string> password = askPassword(cx, user);
        if (!password) return kBadInput;
        accounts::Outcome done;
        {
            const store::LockWait wait;
            done = change(session, *password);
        }
        if (done != accounts::Outcome::Done) return fail(cx.io, done, session);
        cx.io.out(changed(user));
        return kDone;
    }
};

}  // namespace cli::protecting
