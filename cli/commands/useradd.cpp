// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

#include "accounts/protection.h"
#include "cli/asked_password.h"
#include "cli/console.h"
#include "cli/words.h"

namespace cli {

namespace {

// Creates a user from USER. It checks the name, asks the new password twice through AskedPassword,
// then creates either a plain user or, with --protected, a protected one under one wait for the
// store lock. A refused name becomes a usage error carrying its reason, and other failures go
// through fail. Only a protected creation prints anything: protectedNotice's text.
class Useradd : public StoreCommand {
    Q_DECLARE_TR_FUNCTIONS(Useradd)
public:
    Useradd() : StoreCommand(QStringLiteral("useradd"), tr("Creates a user with an empty book, as the new-user window does; the password is asked twice."))
    {
        addArgument(QStringLiteral("USER"), tr("the new user's name"));
        addOption(QCommandLineOption(QStringLiteral("protected"),
                                     tr("protect the new user's book from the start (see protect)")));
    }

private:
    bool changesStore() const override { return true; }

    int executeOnStore(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        const QString name = parser.positionalArguments().constFirst();
        session.user = name.toStdString();
        if (name.isEmpty()) return usageError(cx, tr("The user name must not be empty"));
        // The limit counts bytes in code page 936, not characters. That encoding takes two bytes
        // for a Chinese character, so a limit of N bytes is filled by N/2 such characters.
        if (codePage936Length(session.user) > kSignInLimit)
            return usageError(cx, tr("A user name takes at most %1 bytes (code page 936)").arg(kSignInLimit));
        const bool protect = parser.isSet(QStringLiteral("protected"));
        std::string password, repeated;
        if (const int status = AskedPassword::newSignInPassword(cx, password, repeated); status != kDone) return status;
        accounts::Creation made;
        {
            const store::LockWait wait;
            made = protect ? accounts::createProtectedUser(session.connection, session.user, password, repeated)
                           : accounts::createUser(session.connection, session.user, password, repeated);
        }
        // NameRefused is tested before the general failure so that the refusal's reason is shown
        // as a usage error rather than a store failure.
        if (made.outcome == accounts::Outcome::NameRefused) return usageError(cx, Words::nameRefused(made.reason));
        if (made.outcome != accounts::Outcome::Done) return fail(cx.io, made.outcome, session);
        if (protect) cx.io.out(protectedNotice(name));
        return kDone;
    }
};

}  // namespace

std::unique_ptr<Command> makeUseraddCommand()
{
    return std::make_unique<Useradd>();
}

}  // namespace cli
