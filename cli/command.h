// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli's commands. A Command holds its name, description, positional arguments and options
// and parses its own words; a StoreCommand opens the store before it runs; a BookCommand also
// signs its USER in. One class per command (cli/commands/), listed in cli/commands.cpp.
#pragma once

#include "store/sync_folder.h"
#include "store/store.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli {

class Console;

// Exit statuses.
enum Status : int {
    kDone = 0,
    kBadInput = 1,      // usage, or input the rules refuse
    kNotFound = 2,      // wrong password, no such user, no such entry
    kStoreTrouble = 3,  // the store missing, busy, damaged, read-only or unreadable
};

// What every command is given.
struct Context {
    Console& io;
    QString storeFile;  // --store FILE; empty: the windows' rule
};

class Command {
    Q_DECLARE_TR_FUNCTIONS(Command)
public:
    struct Argument {
        QString name;         // as shown in the usage: USER, ENTRY, [SECONDS]
        QString description;
        bool optional = false;
    };

    Command(QString name, QString description);
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    const QString& name() const { return name_; }
    const QString& description() const { return description_; }
    const QList<Argument>& arguments() const { return arguments_; }
    const QList<QCommandLineOption>& options() const { return options_; }

    // Whether the command opens the store: its key is then derived while the program starts.
    virtual bool opensStore() const { return false; }

    // Parses the words that follow the command's name and runs it. Returns the exit status.
    int run(Context& cx, const QStringList& words);

    // "Usage: vorbel-cli NAME ARGS [options]" with the arguments and options described.
    QString help() const;

protected:
    void addArgument(const QString& name, const QString& description, bool optional = false);
    // An option whose value may be left out (--generate [LEN]): the value is taken only when the
    // next word is a number (or given as --name=VALUE); without it the option reads "".
    void addOption(const QCommandLineOption& option, bool valueOptional = false);

    virtual int execute(Context& cx, const QCommandLineParser& parser) = 0;

    // Says a usage error on standard error and returns kBadInput.
    int usageError(Context& cx, const QString& line) const;

private:
    QString name_;
    QString description_;
    QList<Argument> arguments_;
    QList<QCommandLineOption> options_;
    QStringList optionalValueNames_;
};

// The store a command works on, once open.
struct Session {
    store::Connection connection;
    QString storePath;   // for messages
    std::string user;    // the signed-in user (BookCommand); empty otherwise
    store::sync::FileId opened;  // the file the connection was opened on
};

class StoreCommand : public Command {
    Q_DECLARE_TR_FUNCTIONS(StoreCommand)
public:
    using Command::Command;
    bool opensStore() const final { return true; }

protected:
    // A command that changes the store refuses a store it cannot write before asking anything.
    virtual bool changesStore() const { return false; }
    // The same, where the options decide (a dry run changes nothing).
    virtual bool changesStoreWith(const QCommandLineParser&) const { return changesStore(); }
    virtual int executeOnStore(Context& cx, Session& session, const QCommandLineParser& parser) = 0;

private:
    int execute(Context& cx, const QCommandLineParser& parser) final;
    // Copies left beside the store by a sync program, and this computer's own copy, merged in.
    int foldIn(Context& cx, Session& session, const std::string& path);
};

class BookCommand : public StoreCommand {
    Q_DECLARE_TR_FUNCTIONS(BookCommand)
public:
    // USER comes first, before the command's own arguments.
    BookCommand(QString name, QString description);

protected:
    // The arguments after USER.
    static QStringList argumentsAfterUser(const QCommandLineParser& parser);
    virtual int executeOnBook(Context& cx, Session& session, const QCommandLineParser& parser) = 0;

private:
    int executeOnStore(Context& cx, Session& session, const QCommandLineParser& parser) final;
};

// Every command, in the order the help lists them.
std::vector<std::unique_ptr<Command>> allCommands();
// The store file: --store's, or the windows' rule. Empty when the rule finds no folder.
QString chosenStorePath(const Context& cx);

}  // namespace cli
