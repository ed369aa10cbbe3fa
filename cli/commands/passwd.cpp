// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

#include "cli/asked_password.h"
#include "cli/console.h"
#include "cli/words.h"

namespace cli {

namespace {

// As a BookCommand it works on the signed-in user's book; only the new password is asked for here.
class Passwd : public BookCommand {
    Q_DECLARE_TR_FUNCTIONS(Passwd)
public:
    Passwd() : BookCommand(QStringLiteral("passwd"), tr("Changes the user's sign-in password: the current one first, then the new one twice.")) {}

private:
    bool changesStore() const override { return true; }

    int executeOnBook(Context& cx, Session& session, const QCommandLineParser&) override
    {
        std::string password, repeated;
        // newSignInPassword fills both the new password and its repetition; any status other than
        // kDone is returned as it is.
        if (const int status = AskedPassword::newSignInPassword(cx, password, repeated); status != kDone) return status;
        accounts::Outcome set;
        {
            const store::LockWait wait;
            // Both strings go to setPassword, which gives an Outcome; the lock wait covers only
            // this call.
            set = accounts::setPassword(session.connection, session.user, password, repeated);
        }
        if (set != accounts::Outcome::Done) return fail(cx.io, set, session);
        return kDone;
    }
};

}  // namespace

std::unique_ptr<Command> makePasswdCommand()
{
    return std::make_unique<Passwd>();
}

}  // namespace cli
