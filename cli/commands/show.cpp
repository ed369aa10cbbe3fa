// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

#include "cli/console.h"
#include "cli/entries.h"

#include <QJsonDocument>

namespace cli {

namespace {

// Prints one entry, resolved from ENTRY the same way rm resolves it, as one escaped tab-separated
// line or as one JSON object. The password reaches either form only with --show-password;
// otherwise the null pointer tells appendEntryLine and entryJson to leave that field out.
class Show : public BookCommand {
    Q_DECLARE_TR_FUNCTIONS(Show)
public:
    Show() : BookCommand(QStringLiteral("show"), tr("Shows one entry: number, account and note, tab-separated; the password as a fourth field only with --show-password."))
    {
        addArgument(QStringLiteral("ENTRY"), tr("the entry's number, or the account or note of exactly one entry"));
        addOption(QCommandLineOption(QStringLiteral("show-password"), tr("print the password too")));
        addOption(QCommandLineOption(QStringLiteral("json"), tr("an object with the keys id, account, note (and password)")));
    }

private:
    int executeOnBook(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        std::vector<accounts::Entry> entries;
        if (const int status = loadEntries(cx, session, entries); status != kDone) return status;
        int status = kDone;
        const accounts::Entry* e = EntryWords::resolve(cx.io, entries, argumentsAfterUser(parser).at(0), &status);
        if (e == nullptr) return status;
        // password views the string inside *e, which points into entries, so shown is valid only
        // while entries lives; both end with this method.
        const std::string_view password = e->password;
        const std::string_view* shown = parser.isSet(QStringLiteral("show-password")) ? &password : nullptr;
        if (parser.isSet(QStringLiteral("json"))) {
            // id is a JSON number when the stored number parses whole, and text otherwise.
            cx.io.outBytes(QJsonDocument(entryJson(e->number, e->account, e->note, shown)).toJson().toStdString());
        } else {
            std::string line;
            appendEntryLine(line, e->number, e->account, e->note, shown);
            cx.io.outBytes(line);
        }
        return kDone;
    }
};

}  // namespace

std::unique_ptr<Command> makeShowCommand()
{
    return std::make_unique<Show>();
}

}  // namespace cli
