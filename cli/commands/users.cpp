// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

#include "accounts/accounts.h"
#include "cli/console.h"
#include "cli/words.h"

namespace cli {

namespace {

// Prints every user name on its own line, in the order listUsers returns them, read under one wait
// for the store lock. A failed listing returns fail's status and prints no names.
class Users : public StoreCommand {
    Q_DECLARE_TR_FUNCTIONS(Users)
public:
    Users() : StoreCommand(QStringLiteral("users"), tr("Lists the user names, one a line, in the administration window's order.")) {}

private:
    int executeOnStore(Context& cx, Session& session, const QCommandLineParser&) override
    {
        accounts::UserList users;
        {
            const store::LockWait wait;
            users = accounts::listUsers(session.connection);
        }
        if (users.outcome != accounts::Outcome::Done) return fail(cx.io, users.outcome, session);
        std::string out;
        for (const std::string& name : users.names) out += name + '\n';
        cx.io.outBytes(out);
        return kDone;
    }
};

}  // namespace

std::unique_ptr<Command> makeUsersCommand()
{
    return std::make_unique<Users>();
}

}  // namespace cli
