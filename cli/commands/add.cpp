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
    // USER comes from BookCommand; the true passed for --generate lets it stand without a length,
    // so "--generate" alone reads "" and "--generate 20" takes 20.
    Add() : BookCommand(QStringLiteral("add"), tr("Adds an entry and prints its number; a generated password is printed on the next line."))
    {
        addOption(QCommandLineOption(QStringLiteral("account"), tr("the account's user name (required)"), QStringLiteral("A")));
        addOption(QCommandLineOption(QStringLiteral("note"), tr("a note"), QStringLiteral("N")));
        addOption(AskedPassword::generateOption(), true);
    }

private:
    // Returning true makes StoreCommand refuse a store it cannot write before the password is
    // asked.
    bool changesStore() const override { return true; }

    int executeOnBook(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        const std::string account = parser.value(QStringLiteral("account")).toStdString();
        // value() is "" both when --account is left out and when it is given empty, so both are
        // refused here.
        if (account.empty()) return usageError(cx, tr("An entry needs an account: --account A"));
        std::string password;
        // get fills password from the terminal or the generator; any status other than kDone is
        // passed on unchanged.
        if (const int status = AskedPassword::get(cx, parser, password); status != kDone) return status;
        accounts::Added added;
        {
            // The LockWait's braces hold it for the addEntry call alone, before anything is
            // printed.
            const store::LockWait wait;
            added = accounts::addEntry(session.connection, session.user, account, password,
                                       parser.value(QStringLiteral("note")).toStdString());
        }
        if (added.outcome != accounts::Outcome::Done) return fail(cx.io, added.outcome, session);
        // The number always comes first; the password follows only when it was generated, so an
        // asked password is never echoed.
        cx.io.outBytes(added.number + '\n');
        if (!parser.isSet(QStringLiteral("generate"))) return kDone;
        cx.io.outBytes(password + '\n');
        // A failed flush means the printed password may never have arrived; the entry is rebuilt
        // with the same four fields so deleteEntry can match it.
        if (cx.io.flush()) return kDone;
        // Nobody saw the generated password: an entry nobody can use is not kept.
        const accounts::Entry kept{added.number, account, password, parser.value(QStringLiteral("note")).toStdString()};
        accounts::Outcome removed;
        {
            const store::LockWait wait;
            removed = accounts::deleteEntry(session.connection, session.user, kept);
        }
        if (removed != accounts::Outcome::Done)
            cx.io.err(tr("The generated password could not be shown, and entry %1 could not be removed again")
                          .arg(QString::fromStdString(added.number)));
        else
            cx.io.err(tr("The generated password could not be shown; the entry is not kept"));
        // kStoreTrouble is returned whether or not the removal succeeded; only the message
        // differs.
        return kStoreTrouble;
    }
};

}  // namespace

std::unique_ptr<Command> makeAddCommand()
{
    return std::make_unique<Add>();
}

}  // namespace cli
