// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

#include "accounts/protection.h"
#include "cli/console.h"
#include "cli/words.h"

namespace cli {

namespace {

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
std::optional<std::string> askPassword(Context& cx, const QString& user)
{
    const std::optional<QString> password = cx.io.askSecret(BookCommand::tr("Password for %1: ").arg(user));
    if (!password) {
        cx.io.err(BookCommand::tr("No password given for %1").arg(user));
        return std::nullopt;
    }
    return password->toStdString();
}

class Protect : public StoreCommand {
    Q_DECLARE_TR_FUNCTIONS(Protect)
public:
    Protect()
        : StoreCommand(QStringLiteral("protect"),
                       tr("Protects the user's book: its entries are sealed under a key that only the user's password "
                          "opens (the password is asked)."))
    {
        addArgument(QStringLiteral("USER"), tr("the user whose book is protected"));
    }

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
        if (now.on) {
            cx.io.out(tr("The book of %1 is protected already; nothing changed.\n").arg(user));
            return kDone;
        }
        const std::optional<std::string> password = askPassword(cx, user);
        if (!password) return kBadInput;
        accounts::Outcome done;
        {
            const store::LockWait wait;
            done = accounts::protectUser(session.connection, session.user, *password);
        }
        if (done != accounts::Outcome::Done) return fail(cx.io, done, session);
        cx.io.out(Protection::protectedNow(user));
        return kDone;
    }
};

class Unprotect : public StoreCommand {
    Q_DECLARE_TR_FUNCTIONS(Unprotect)
public:
    Unprotect()
        : StoreCommand(QStringLiteral("unprotect"),
                       tr("Turns a protected book back into a plain one, which opens everywhere again (the password is "
                          "asked)."))
    {
        addArgument(QStringLiteral("USER"), tr("the user whose book is protected"));
    }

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
        if (!now.on) {
            cx.io.out(tr("The book of %1 is not protected; nothing changed.\n").arg(user));
            return kDone;
        }
        const std::optional<std::string> password = askPassword(cx, user);
        if (!password) return kBadInput;
        accounts::Outcome done;
        {
            const store::LockWait wait;
            done = accounts::unprotectUser(session.connection, session.user, *password);
        }
        if (done != accounts::Outcome::Done) return fail(cx.io, done, session);
        cx.io.out(tr("The book of %1 is no longer protected: it opens everywhere again, in any copy of the program "
                     "and with the store's key alone.\n")
                      .arg(user));
        return kDone;
    }
};

}  // namespace

QString protectedNotice(const QString& user)
{
    return Protection::protectedNow(user);
}

std::unique_ptr<Command> makeProtectCommand()
{
    return std::make_unique<Protect>();
}

std::unique_ptr<Command> makeUnprotectCommand()
{
    return std::make_unique<Unprotect>();
}

}  // namespace cli
