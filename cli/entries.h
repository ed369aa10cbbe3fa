// SPDX-License-Identifier: GPL-3.0-or-later
// Entries as vorbel-cli names and prints them.
#pragma once

#include "accounts/accounts.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace cli {

class Console;

// ENTRY on the command line: an entry's number, or (when no entry has that number) a text equal
// to the account or the note of an entry.
struct EntryMatch {
    std::vector<const accounts::Entry*> found;  // one: the entry; none; several: all that match
};
EntryMatch findEntry(const std::vector<accounts::Entry>& entries, const QString& named);

// One tab-separated line: number, account, note (and the password when given). A backslash, tab,
// line feed or carriage return inside a text is written \\, \t, \n, \r, so every entry is one
// line of four fields whatever its note holds.
void appendEntryLine(std::string& out, std::string_view number, std::string_view account, std::string_view note,
                     const std::string_view* password = nullptr);

// {"id": number, "account": ..., "note": ...} and "password" when given. A number the store holds
// as other text stays text.
QJsonObject entryJson(std::string_view number, std::string_view account, std::string_view note,
                      const std::string_view* password = nullptr);

struct Context;
struct Session;

// The user's entries, under one wait for the lock; kDone, or the failure said and its status.
// The entries whose sealed texts do not open, and those changed outside the program, are left out
// and named on standard error.
int loadEntries(Context& cx, Session& session, std::vector<accounts::Entry>& entries);

// Names each spoilt entry of the user's protected book, and each changed outside the program, on
// standard error: kDone when there is none, else kStoreTrouble.
int tellSpoilt(Context& cx, const Session& session, const std::vector<std::string>& spoilt,
               const std::vector<std::string>& changed);

class EntryWords {
    Q_DECLARE_TR_FUNCTIONS(EntryWords)
public:
    // Resolves ENTRY; on none or several says so (several: each listed on its own line) and
    // gives the exit status; nullptr then.
    static const accounts::Entry* resolve(Console& io, const std::vector<accounts::Entry>& entries,
                                          const QString& named, int* status);
};

}  // namespace cli
