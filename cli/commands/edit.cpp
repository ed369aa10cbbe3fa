// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

#include "accounts/accounts.h"
#include "cli/asked_password.h"
#include "cli/console.h"
#include "cli/entries.h"
#include "cli/words.h"

namespace cli {

namespace {

class Edit : public BookCommand {
    Q_DECLARE_TR_FUNCTIONS(Edit)
public:
    Edit() : BookCommand(QStringLiteral("edit"), tr("Changes what is named of one entry and keeps the rest; a generated password is printed."))
    {
        addArgument(QStringLiteral("ENTRY"), tr("the entry's number, or the account or note of exactly one entry"));
        addOption(QCommandLineOption(QStringLiteral("account"), tr("the new account"), QStringLiteral("A")));
        addOption(QCommandLineOption(QStringLiteral("note"), tr("the new note"), QStringLiteral("N")));
        addOption(QCommandLineOption(QStringLiteral("password"), tr("ask for the new password (twice)")));
        addOption(AskedPassword::generateOption(), true);
    }

private:
    bool changesStore() const override { return true; }

    int executeOnBook(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        // Each flag records only whether the option was named; its value is read where it is used.
        const bool account = parser.isSet(QStringLiteral("account")), note = parser.isSet(QStringLiteral("note"));
        const bool asked = parser.isSet(QStringLiteral("password")), generated = parser.isSet(QStringLiteral("generate"));
        // At least one of the four must be named, or nothing would change.
        if (!account && !note && !asked && !generated)
            return usageError(cx, tr("Nothing to change: name --account, --note, --password or --generate"));
        if (asked && generated) return usageError(cx, tr("--password and --generate exclude each other"));
        // An empty --account is refused, but an empty --note is let through, so "--note ''" clears
        // the note.
        if (account && parser.value(QStringLiteral("account")).isEmpty())
            return usageError(cx, tr("The account must not be empty"));

        std::vector<accounts::Entry> entries;
        if (const int status = loadEntries(cx, session, entries); status != kDone) return status;
        const QString named = argumentsAfterUser(parser).at(0);
        int status = kDone;
        const accounts::Entry* shown = EntryWords::resolve(cx.io, entries, named, &status);
        if (shown == nullptr) return status;

        // Starting from the entry's own password keeps it when only the account or the note
        // changes.
        std::string password = shown->password;
        if (asked || generated)
            if (const int s = AskedPassword::get(cx, parser, password); s != kDone) return s;
        accounts::Outcome changed;
        {
            const store::LockWait wait;
            // The entry as shown is passed as the old one, and every field not named keeps its
            // shown value.
            changed = accounts::changeEntry(session.connection, session.user, *shown,
                                            account ? parser.value(QStringLiteral("account")).toStdString() : shown->account,
                                            password,
                                            note ? parser.value(QStringLiteral("note")).toStdString() : shown->note);
        }
        // The entry's number goes to fail so its message can name the entry.
        if (changed != accounts::Outcome::Done) return fail(cx.io, changed, session, QString::fromStdString(shown->number));
        // Only a generated password is printed; an asked one or an unchanged one never is.
        if (!generated) return kDone;
        cx.io.outBytes(password + '\n');
        if (cx.io.flush()) return kDone;
        // Nobody saw the generated password: the entry goes back to the one it replaced.
        const accounts::Entry now{shown->number,
                                  account ? parser.value(QStringLiteral("account")).toStdString() : shown->account,
                                  password, note ? parser.value(QStringLiteral("note")).toStdString() : shown->note};
        accounts::Outcome undone;
        {
            const store::LockWait wait;
            undone = accounts::changeEntry(session.connection, session.user, now, shown->account, shown->password,
                                           shown->note);
        }
        cx.io.err(undone == accounts::Outcome::Done
                      ? tr("The generated password could not be shown; entry %1 is as it was").arg(QString::fromStdString(shown->number))
                      : tr("The generated password could not be shown, and entry %1 could not be set back").arg(QString::fromStdString(shown->number)));
        // kStoreTrouble is returned whether or not the entry could be set back; only the message
        // differs.
        return kStoreTrouble;
    }
};

}  // namespace

std::unique_ptr<Command> makeEditCommand()
{
    return std::make_unique<Edit>();
}

}  // namespace cli
