// SPDX-License-Identifier: GPL-3.0-or-later
// The plain record every reader gives and every writer takes, and what a reading found.
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace formats {

// Texts are QStrings (UTF-16 inside; readers decode, writers encode).
struct Record {
    QString account;
    QString password;
    QString note;
    // The entry's number as the book holds it: writers print it where their format has one;
    // readers leave it empty (the book gives imported entries numbers of its own).
    QString id = {};

    bool operator==(const Record&) const = default;
};

struct Skipped {
    QString reason;
    int count = 0;
};

// One item of the file the user is told about by name: one left out, or one that came in
// otherwise than it stood (a login without a user name, under its title).
struct NamedItem {
    QString title;
    QString what;
    bool leftOut = true;
};

// What a reader knows of an item beyond its record: what the user calls it, and its address.
struct Item {
    QString title;
    QString address;
};

// Choices the user makes for a reading.
struct Options {
    bool includeCards = false;
};

// Where a reading hands each record as it is read, instead of keeping it.
using Take = std::function<void(Record&& r)>;

struct Reading {
    // The records kept, when there is no `take`.
    std::vector<Record> records;
    Take take;
    // Items of the file that give no record, by reason, in the order first met.
    std::vector<Skipped> skipped;
    // Every item left out or taken in otherwise, in file order.
    std::vector<NamedItem> named;
    // Empty when the file was read whole; otherwise nothing of the file is to be used.
    QString error;
    // The line (from 1) the error is about, 0 when it is about the file as a whole.
    int line = 0;

    bool ok() const { return error.isEmpty(); }
    void fail(int atLine, const QString& why);
    // Leaves an item out, naming it by its title (or its place in the file when it has none).
    void skip(const QString& reason, const QString& title = {});
    // Keeps a record. One without a password is left out. One without a user name keeps its
    // password under its title, or its address's host when it has no title, and is named so; with
    // neither it is left out.
    void add(Record r, const Item& item = {});
    // Keeps a secure note: its name as the account, its text as the note, no password.
    void addNote(Record r, const QString& title);

private:
    void keep(Record&& r);
    int items_ = 0; // items met so far, for naming one without a title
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
QString inTheRecycleBin();

// The host of a web address ("www.x.cn" as well as "https://x.cn/a"), empty when it has none.
QString hostOf(const QString& address);

// The one label an extra field carries whatever format it came in: a one-time password's seed is
// "TOTP" whether a file says otp, TOTP or totp.
QString fieldLabel(const QString& name);
// A one-time password's otpauth address in the one form KeePassXC's CSV writes it (label and
// issuer made from the entry's title and user name), so that its XML and CSV agree; any other text
// as it is.
QString keepassxcOtp(const QString& value, const QString& title, const QString& user);
// "label: value" for the note, or empty when the value is.
QString fieldLine(const QString& name, const QString& value);

} // namespace formats
