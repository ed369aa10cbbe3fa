// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

#include "cli/console.h"
#include "cli/entries.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace cli {

namespace {

// Lists every entry whose account or note contains TEXT, ignoring letter case, in the order
// loadEntries gives them. Each match becomes either an escaped tab-separated line or a JSON
// object. All the output goes out in one outBytes call at the end, so no match writes nothing in
// line mode and an empty array in JSON mode.
class Search : public BookCommand {
    Q_DECLARE_TR_FUNCTIONS(Search)
public:
    Search() : BookCommand(QStringLiteral("search"), tr("Lists the entries whose account or note contains TEXT, ignoring letter case, as ls does."))
    {
        addArgument(QStringLiteral("TEXT"), tr("the text to look for"));
        addOption(QCommandLineOption(QStringLiteral("json"), tr("an array of objects with the keys id, account and note")));
    }

private:
    int executeOnBook(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        std::vector<accounts::Entry> entries;
        if (const int status = loadEntries(cx, session, entries); status != kDone) return status;
        const QString text = argumentsAfterUser(parser).at(0);
        const bool json = parser.isSet(QStringLiteral("json"));
        std::string out;
        QJsonArray array;
        for (const accounts::Entry& e : entries) {
            // QString::contains finds an empty TEXT in every string, so an empty TEXT lists all
            // entries.
            if (!QString::fromStdString(e.account).contains(text, Qt::CaseInsensitive)
                && !QString::fromStdString(e.note).contains(text, Qt::CaseInsensitive))
                continue;
            if (json)
                array.append(entryJson(e.number, e.account, e.note));
            else
                appendEntryLine(out, e.number, e.account, e.note);
        }
        // In JSON mode the line string was never filled, so it is replaced by the whole indented
        // array.
        if (json) out = QJsonDocument(array).toJson().toStdString();
        cx.io.outBytes(out);
        return kDone;
    }
};

}  // namespace

std::unique_ptr<Command> makeSearchCommand()
{
    return std::make_unique<Search>();
}

}  // namespace cli
