#include "cli/commands/commands.h"

#include "accounts/accounts.h"
#include "cli/console.h"
#include "cli/entries.h"
#include "cli/words.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace cli {

namespace {

// Rows go straight from the store's result into the output, without a string per cell.
class LineWriter : public accounts::EntryReader {
public:
    explicit LineWriter(std::string& out) : out_(out) {}
    void reserve(std::size_t rows, std::size_t textBytes) override { out_.reserve(textBytes + rows * 12); }
    void row(const accounts::EntryView& e) override { appendEntryLine(out_, e.number, e.account, e.note); }

private:
    std::string& out_;
};

class JsonWriter : public accounts::EntryReader {
public:
    void row(const accounts::EntryView& e) override { array.append(entryJson(e.number, e.account, e.note)); }
    QJsonArray array;
};

class Ls : public BookCommand {
    Q_DECLARE_TR_FUNCTIONS(Ls)
public:
    Ls() : BookCommand(QStringLiteral("ls"), tr("Lists the user's entries in the store's order: number, account and note, tab-separated."))
    {
        addOption(QCommandLineOption(QStringLiteral("json"), tr("an array of objects with the keys id, account and note")));
    }

private:
    int executeOnBook(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        const bool json = parser.isSet(QStringLiteral("json"));
        std::string out;
        LineWriter lines(out);
        JsonWriter objects;
        accounts::Outcome listed;
        {
            const store::LockWait wait;
            listed = accounts::listEntries(session.connection, session.user,
                                           json ? static_cast<accounts::EntryReader&>(objects) : lines);
        }
        if (listed != accounts::Outcome::Done) return fail(cx.io, listed, session);
        if (json) out = QJsonDocument(objects.array).toJson(QJsonDocument::Indented).toStdString();
        cx.io.outBytes(out);
        return kDone;
    }
};

}  // namespace

std::unique_ptr<Command> makeLsCommand()
{
    return std::make_unique<Ls>();
}

}  // namespace cli
