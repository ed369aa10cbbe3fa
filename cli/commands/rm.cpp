// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

#include "accounts/accounts.h"
#include "cli/console.h"
#include "cli/entries.h"
#include "cli/words.h"

namespace cli {

namespace {

// Deletes one entry of the user's book. It loads all entries, resolves ENTRY to exactly one of
// them through EntryWords::resolve, asks for confirmation unless --yes is set, and then deletes
// the entry under one wait for the store lock. Each failing step returns its own status, and a
// successful deletion prints nothing.
class Rm : public BookCommand {
    Q_DECLARE_TR_FUNCTIONS(Rm)
public:
    Rm() : BookCommand(QStringLiteral("rm"), tr("Deletes one entry after asking, or at once with --yes."))
    {
        addArgument(QStringLiteral("ENTRY"), tr("the entry's number, or the account or note of exactly one entry"));
        addOption(QCommandLineOption(QStringList{QStringLiteral("y"), QStringLiteral("yes")}, tr("delete without asking")));
    }

private:
    bool changesStore() const override { return true; }

    int executeOnBook(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        std::vector<accounts::Entry> entries;
        if (const int status = loadEntries(cx, session, entries); status != kDone) return status;
        int status = kDone;
        // resolve sets status itself (kBadInput for an empty or ambiguous name, kNotFound for
        // none), so a null result just passes that status on.
        const accounts::Entry* shown = EntryWords::resolve(cx.io, entries, argumentsAfterUser(parser).at(0), &status);
        if (shown == nullptr) return status;
        const QString number = QString::fromStdString(shown->number);
        if (!parser.isSet(QStringLiteral("yes"))) {
            const std::optional<QString> answer =
                cx.io.askLine(tr("Delete entry %1 (%2)? [y/N] ").arg(number, QString::fromStdString(shown->account)));
            const QString a = answer.value_or(QString()).trimmed().toLower();
            // Both the English and the translated words are accepted. Anything else refuses the
            // deletion with kBadInput, and that includes ended input, which value_or turns into an
            // empty string. Example: " Yes " trims and lowercases to "yes" and deletes.
            if (a != QStringLiteral("y") && a != QStringLiteral("yes") && a != tr("y") && a != tr("yes")) {
                cx.io.err(tr("Entry %1 not deleted").arg(number));
                return kBadInput;
            }
        }
        accounts::Outcome deleted;
        {
            const store::LockWait wait;
            deleted = accounts::deleteEntry(session.connection, session.user, *shown);
        }
        if (deleted != accounts::Outcome::Done) return fail(cx.io, deleted, session, number);
        return kDone;
    }
};

}  // namespace

std::unique_ptr<Command> makeRmCommand()
{
    return std::make_unique<Rm>();
}

}  // namespace cli
