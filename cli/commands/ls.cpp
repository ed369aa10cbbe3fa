// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

#include "accounts/accounts.h"
#include "cli/console.h"
#include "cli/entries.h"
#include "cli/words.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace cli {

namespace {

// Rows go straight from the store's result into the output, without a string per cell, through
// one small buffer that is written out whenever it fills.
class LineWriter : public accounts::EntryReader {
public:
    // kChunk plus 4096 is reserved, so the line that takes the buffer past kChunk usually fits
    // without reallocating.
    explicit LineWriter(Console& io) : io_(io) { chunk_.reserve(kChunk + 4096); }
    void row(const accounts::EntryView& e) override
    {
        appendEntryLine(chunk_, e.number, e.account, e.note);
        // kChunk is 32768 bytes, and a chunk can go past it by the one line just appended before
        // it is written.
        if (chunk_.size() >= kChunk) finish();
    }
    // Also called once after listing to write the remainder; it writes and flushes even when the
    // chunk is empty.
    void finish()
    {
        io_.outBytes(chunk_);
        io_.flush();
        chunk_.clear();
    }

private:
    static constexpr std::size_t kChunk = 1 << 15;
    Console& io_;
    std::string chunk_;
};

// Unlike LineWriter, it keeps every row in memory, because the JSON document is printed only after
// the listing ends.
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
        LineWriter lines(cx.io);
        JsonWriter objects;
        accounts::Outcome listed;
        std::vector<std::string> spoilt, changed;
        {
            // The lock wait covers only the listing; the JSON is printed after it is released.
            const store::LockWait wait;
            // Only the writer for the chosen output receives rows; spoilt and changed are filled
            // by listEntries.
            listed = accounts::listEntries(session.connection, session.user,
                                           json ? static_cast<accounts::EntryReader&>(objects) : lines, spoilt, changed);
        }
        // On failure no JSON is printed, but text chunks that were already flushed stay on
        // standard output.
        if (listed != accounts::Outcome::Done) return fail(cx.io, listed, session);
        if (json)
            cx.io.outBytes(QJsonDocument(objects.array).toJson(QJsonDocument::Indented).toStdString());
        else
            lines.finish();
        // What checks out is listed; then each entry lost is named.
        return tellSpoilt(cx, session, spoilt, changed);
    }
};

}  // namespace

std::unique_ptr<Command> makeLsCommand()
{
    return std::make_unique<Ls>();
}

}  // namespace cli
