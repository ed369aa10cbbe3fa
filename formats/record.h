// SPDX-License-Identifier: GPL-3.0-or-later
// The plain record every reader gives and every writer takes, and what a reading found.
#pragma once

#include <QString>

#include <vector>

namespace formats {

// Texts are QStrings (UTF-16 inside; readers decode, writers encode).
struct Record {
    QString account;
    QString password;
    QString note;
    // The entry's number as the book holds it: writers print it where their format has one;
    // readers leave it empty (the book gives imported entries numbers of its own).
    QString id;

    bool operator==(const Record&) const = default;
};

struct Skipped {
    QString reason;
    int count = 0;
};

struct Reading {
    std::vector<Record> records;
    // Items of the file that give no record, by reason, in the order first met.
    std::vector<Skipped> skipped;
    // Empty when the file was read whole; otherwise nothing of the file is to be used.
    QString error;
    // The line (from 1) the error is about, 0 when it is about the file as a whole.
    int line = 0;

    bool ok() const { return error.isEmpty(); }
    void fail(int atLine, const QString& why);
    void skip(const QString& reason);
    // Keeps a record, or counts it as skipped when it has no password or no user name: the book
    // takes neither (the windows' add refuses both).
    void add(Record r);
};

// The note a reader makes of an item: the given parts (title or name, then the address(es), then
// the notes, then further fields as "name: value"), joined by "\n"; empty parts, and parts equal
// to one already taken, are left out. So nothing the item held is lost.
QString joinNote(const std::vector<QString>& parts);

// What other managers show as an entry's title: the note's first line, or the account when that
// line is empty.
QString titleOf(const Record& r);

// The first web address (http://, https:// or www.) in the text, without trailing punctuation;
// empty when there is none.
QString firstWebAddress(const QString& text);

// Reasons for skipping, shared by the readers so that a summary can add them up.
QString noPassword();
QString noUserName();

} // namespace formats
