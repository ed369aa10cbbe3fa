// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

#include "accounts/accounts.h"
#include "cli/asked_password.h"
#include "cli/console.h"
#include "cli/words.h"

namespace cli {

namespace {

class Add : public BookCommand {
    Q_DECLARE_TR_FUNCTIONS(Add)
public:
    Add() : BookCommand(QStringLiteral("add"), tr("Adds an entry and prints its number; a generated password is printed on the next line."))
    {
        addOption(QCommandLineOption(QStringLiteral("account"), tr("the account's user name (required)"), QStringLiteral("A")));
        addOption(QCommandLineOption(QStringLiteral("note"), tr("a note"), QStringLiteral("N")));
        addOption(AskedPassword::generateOption(), true);
    }

private:
    bool changesStore() const override { return true; }

    int executeOnBook(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        const std::string account = parser.value(QStringLiteral("account")).toStdString();
        if (account.empty()) return usageError(cx, tr("An entry needs an account: --account A"));
        std::string password;
        if (const int status = AskedPassword::get(cx, parser, password); status != kDone) return status;
        accounts::Added added;
        {
            const store::LockWait wait;
            added = accounts::addEntry(session.connection, session.user, account, password,
                                       parser.value(QStringLiteral("note")).toStdString());
        }
        if (added.outcome != accounts::Outcome::Done) return fail(cx.io, added.outcome, session);
        cx.io.outBytes(added.number + '\n');
        if (parser.isSet(QStringLiteral("generate"))) cx.io.outBytes(password + '\n');
        return kDone;
    }
};

}  // namespace

std::unique_ptr<Command> makeAddCommand()
{
    return std::make_unique<Add>();
}

}  // namespace cli
