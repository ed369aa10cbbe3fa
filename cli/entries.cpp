// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/entries.h"

#include "cli/command.h"
#include "cli/console.h"
#include "cli/words.h"

#include <QJsonValue>

#include <charconv>

namespace cli {

namespace {

// Names, prints and loads entries for the book commands. findEntry turns ENTRY into matches, by
// number first and then by exact account or note text. appendEntryLine and entryJson print an
// entry, and loadEntries reads the whole book under one lock wait, naming left-out entries through
// tellSpoilt. EntryWords::resolve combines these for rm and show, turning zero or several matches
// into messages and a status.
bool sameNumber(const std::string& stored, long long wanted)
{
    long long value = 0;
    const char* end = stored.data() + stored.size();
    const auto [ptr, ec] = std::from_chars(stored.data(), end, value);
    // The stored text must parse whole: "12a" stops short of end, a number too large for long long
    // fails, and from_chars accepts no leading '+' or space. "007" still equals 7.
    return ec == std::errc() && ptr == end && value == wanted;
}

// Escaping the backslash itself keeps lines unambiguous: a note holding a backslash followed by
// 't' is written \\t, while a real tab is written \t.
void appendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

QString q(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

EntryMatch findEntry(const std::vector<accounts::Entry>& entries, const QString& named)
{
    EntryMatch m;
    bool isNumber = false;
    const long long number = named.toLongLong(&isNumber);
    // A '+' or a space rules the number path out, so "+7" is looked for only as an account or note
    // text.
    if (isNumber && !named.startsWith(QLatin1Char('+')) && !named.contains(QLatin1Char(' '))) {
        for (const accounts::Entry& e : entries)
            if (sameNumber(e.number, number)) m.found.push_back(&e);
        // A number that matches no entry falls through to text matching, so an account named "42"
        // is found only when no entry has the number 42.
        if (!m.found.empty()) return m;
    }
    const std::string text = named.toStdString();
    for (const accounts::Entry& e : entries)
        if (e.account == text || e.note == text) m.found.push_back(&e);
    return m;
}

void appendEntryLine(std::string& out, std::string_view number, std::string_view account, std::string_view note,
                     const std::string_view* password)
{
    appendEscaped(out, number);
    out += '\t';
    appendEscaped(out, account);
    out += '\t';
    appendEscaped(out, note);
    if (password != nullptr) {
        out += '\t';
        appendEscaped(out, *password);
    }
    out += '\n';
}

QJsonObject entryJson(std::string_view number, std::string_view account, std::string_view note,
                      const std::string_view* password)
{
    QJsonObject o;
    long long n = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    // Example: "17" becomes the number 17; "17a" stays the string "17a".
    o.insert(QStringLiteral("id"), ec == std::errc() && ptr == number.data() + number.size() ? QJsonValue(double(n))
                                                                                                : QJsonValue(q(number)));
    o.insert(QStringLiteral("account"), q(account));
    o.insert(QStringLiteral("note"), q(note));
    if (password != nullptr) o.insert(QStringLiteral("password"), q(*password));
    return o;
}

int loadEntries(Context& cx, Session& session, std::vector<accounts::Entry>& entries)
{
    struct Collect : accounts::EntryReader {
        std::vector<accounts::Entry>* out;
        void reserve(std::size_t rows, std::size_t) override { out->reserve(rows); }
        // Each field of the view is copied into an owned string, so entries holds no reference
        // into the reader's rows.
        void row(const accounts::EntryView& e) override
        {
            out->push_back({std::string(e.number), std::string(e.account), std::string(e.password), std::string(e.note)});
        }
    } collect;
    collect.out = &entries;
    std::vector<std::string> spoilt, changed;
    accounts::Outcome listed;
    {
        const store::LockWait wait;
        listed = accounts::listEntries(session.connection, session.user, collect, spoilt, changed);
    }
    if (listed != accounts::Outcome::Done) {
        // Rows delivered before the failure are dropped, so callers see either the whole book or
        // nothing.
        entries.clear();
        return fail(cx.io, listed, session);
    }
    // The other entries can still be shown, changed and deleted.
    tellSpoilt(cx, session, spoilt, changed);
    // tellSpoilt's status is not passed on, so once the left-out entries are named the command
    // still continues with kDone.
    return kDone;
}

int tellSpoilt(Context& cx, const Session& session, const std::vector<std::string>& spoilt,
               const std::vector<std::string>& changed)
{
    for (const std::string& number : spoilt)
        cx.io.err(EntryWords::tr("Entry %1 of %2's protected book is damaged: its sealed texts do not open; the "
                                 "other entries are as listed")
                      .arg(QString::fromStdString(number), QString::fromStdString(session.user)));
    for (const std::string& number : changed)
        cx.io.err(EntryWords::tr("Entry %1 of %2's protected book was changed outside the program (put back from "
                                 "an older copy, removed or doubled) and is not listed; the other entries are as "
                                 "listed")
                      .arg(QString::fromStdString(number), QString::fromStdString(session.user)));
    return spoilt.empty() && changed.empty() ? kDone : kStoreTrouble;
}

const accounts::Entry* EntryWords::resolve(Console& io, const std::vector<accounts::Entry>& entries,
                                           const QString& named, int* status)
{
    // "" would name every entry whose note (or account) is empty: a script's unset variable.
    if (named.isEmpty()) {
        io.err(tr("ENTRY must not be empty: name an entry by its number, account or note"));
        *status = kBadInput;
        return nullptr;
    }
    const EntryMatch m = findEntry(entries, named);
    if (m.found.size() == 1) return m.found.front();
    if (m.found.empty()) {
        io.err(tr("No entry %1").arg(named));
        *status = kNotFound;
        return nullptr;
    }
    io.err(tr("“%1” names %n entries; nothing changed. Name one by its number:", nullptr, int(m.found.size())).arg(named));
    for (const accounts::Entry* e : m.found) {
        std::string line = "  ";
        appendEntryLine(line, e->number, e->account, e->note);
        // pop_back removes the line end that appendEntryLine added, since err adds its own.
        line.pop_back();
        io.err(QString::fromStdString(line));
    }
    *status = kBadInput;
    return nullptr;
}

}  // namespace cli
