// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command.h"

#include "accounts/accounts.h"
#include "accounts/shared_folder.h"
#include "cli/commands/commands.h"
#include "cli/console.h"
#include "cli/words.h"
#include "store/backup.h"
#include "store/location.h"
#include "store/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace cli {

namespace {

// One shared option object, so run can add it to each parser and then ask isSet and value of that
// same object; its description is empty because help prints its own row.
const QCommandLineOption& storeOption()
{
    static const QCommandLineOption option(QStringLiteral("store"), QString(), QStringLiteral("FILE"));
    return option;
}

// Only unsigned decimal digits count: "", "-3" or "1e3" do not, so such a word is never taken as
// an optional value.
bool isNumber(const QString& word)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(word).hasMatch();
}

}  // namespace

Command::Command(QString name, QString description) : name_(std::move(name)), description_(std::move(description)) {}

Command::~Command() = default;

// run names a missing argument by its position, so required arguments are expected to be added
// before optional ones.
void Command::addArgument(const QString& name, const QString& description, bool optional)
{
    arguments_.append({name, description, optional});
}

// All of the option's names are recorded, so run recognises either spelling and help finds it by
// the first one.
void Command::addOption(const QCommandLineOption& option, bool valueOptional)
{
    options_.append(option);
    if (valueOptional) optionalValueNames_ << option.names();
}

// For arguments USER and optional ENTRY plus one option the first line reads "Usage: vorbel-cli
// NAME USER [ENTRY] [options]".
QString Command::help() const
{
    QString usage = QStringLiteral("vorbel-cli ") + name_;
    for (const Argument& a : arguments_) usage += QLatin1Char(' ') + (a.optional ? QLatin1Char('[') + a.name + QLatin1Char(']') : a.name);
    if (!options_.isEmpty()) usage += QLatin1Char(' ') + tr("[options]");
    QString text = tr("Usage: %1").arg(usage) + QLatin1Char('\n') + description_ + QLatin1Char('\n');
    // The left column is padded to 24 characters but not cut, so a longer left part pushes its
    // description further right.
    const auto row = [](const QString& left, const QString& right) {
        return QStringLiteral("  ") + left.leftJustified(24) + QLatin1Char(' ') + right + QLatin1Char('\n');
    };
    if (!arguments_.isEmpty()) {
        text += QLatin1Char('\n') + tr("Arguments:") + QLatin1Char('\n');
        for (const Argument& a : arguments_) text += row(a.name, a.description);
    }
    text += QLatin1Char('\n') + tr("Options:") + QLatin1Char('\n');
    for (const QCommandLineOption& o : options_) {
        QStringList names;
        // One-letter names get one dash and longer ones two: names {"g", "generate"} print as "-g,
        // --generate".
        for (const QString& n : o.names()) names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString left = names.join(QStringLiteral(", "));
        // An optional value is shown in brackets, " [LEN]", a required one bare, " LEN".
        if (!o.valueName().isEmpty())
            left += optionalValueNames_.contains(o.names().constFirst()) ? QStringLiteral(" [%1]").arg(o.valueName())
                                                                         : QLatin1Char(' ') + o.valueName();
        text += row(left, o.description());
    }
    // --store and --help are added by run to every parser rather than kept in options_, so their
    // rows are appended here by hand.
    text += row(QStringLiteral("--store FILE"), tr("the store file (default: the windows' store)"));
    text += row(QStringLiteral("-h, --help"), tr("this help"));
    return text;
}

// Writes the line to the error output and returns kBadInput, so callers can return its result
// directly.
int Command::usageError(Context& cx, const QString& line) const
{
    cx.io.err(line);
    return kBadInput;
}

// For a value-optional --generate, the words "--generate 20 x" become "--generate=20 x", and
// "--generate x" becomes "--generate= x", an empty value.
int Command::run(Context& cx, const QStringList& words)
{
    // An optional value is attached to its option when the next word is a number, so that the
    // parser, which knows only options with or without a value, takes it.
    QStringList prepared{QStringLiteral("vorbel-cli")};
    for (int i = 0; i < words.size(); ++i) {
        const QString& w = words.at(i);
        QString name = w;
        while (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
        // A word that already carries "=", and the bare "--" that ends options, pass through
        // unchanged.
        if (w.startsWith(QLatin1Char('-')) && w != QStringLiteral("--") && !w.contains(QLatin1Char('='))
            && optionalValueNames_.contains(name)) {
            const bool valueFollows = i + 1 < words.size() && isNumber(words.at(i + 1));
            // The ++i consumes the number, so it is not also counted as a positional argument.
            prepared << w + QLatin1Char('=') + (valueFollows ? words.at(++i) : QString());
            continue;
        }
        prepared << w;
    }

    QCommandLineParser parser;
    // "-ab" reads as -a -b, and options after positional arguments still count, so "USER
    // --generate" works.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(helpOption);
    parser.addOption(storeOption());
    for (const QCommandLineOption& o : options_) parser.addOption(o);
    // parse reports errors instead of exiting, so a bad command line becomes kBadInput with a
    // pointer to this command's help.
    if (!parser.parse(prepared)) {
        QString why = parser.errorText();
        // A trailing full stop, ASCII or the ideographic one a translated message may end with, is
        // cut so the hint can follow after a semicolon.
        if (why.endsWith(QLatin1Char('.')) || why.endsWith(QChar(0x3002))) why.chop(1);
        return usageError(cx, tr("%1; see “vorbel-cli %2 --help”").arg(why, name_));
    }
    // Help is answered before the argument counts are checked, so "--help" works even without the
    // required arguments.
    if (parser.isSet(helpOption)) {
        cx.io.out(help());
        return kDone;
    }
    // Kept in the context, where chosenStorePath picks it up in place of the default store.
    if (parser.isSet(storeOption())) cx.storeFile = parser.value(storeOption());

    // With arguments USER, ENTRY and an optional third, required is 2; one word given reports
    // "Missing ENTRY", four words name the fourth as unexpected.
    qsizetype required = 0;
    for (const Argument& a : arguments_) required += a.optional ? 0 : 1;
    const qsizetype given = parser.positionalArguments().size();
    if (given < required)
        return usageError(cx, tr("Missing %1; see “vorbel-cli %2 --help”").arg(arguments_.at(given).name, name_));
    if (given > arguments_.size())
        return usageError(cx, tr("Unexpected argument “%1”; see “vorbel-cli %2 --help”")
                                  .arg(parser.positionalArguments().at(arguments_.size()), name_));
    // An empty ENTRY would name every entry whose note is empty (a script's unset variable).
    for (qsizetype i = 0; i < given; ++i)
        if (arguments_.at(i).name == QStringLiteral("ENTRY") && parser.positionalArguments().at(i).isEmpty())
            return usageError(cx, tr("ENTRY must not be empty; see “vorbel-cli %1 --help”").arg(name_));
    // The subclass's work runs only once parsing, help and the argument checks have passed.
    return execute(cx, parser);
}

// --store is used as given; otherwise the windows' rule chooses the folder, and an empty result,
// when it finds none, is told by the caller.
QString chosenStorePath(const Context& cx)
{
    if (!cx.storeFile.isEmpty()) return cx.storeFile;
    // The windows' own rule, with the data folder and its empty store made when it is chosen.
    const store::Choice where = store::programDirectoryByRule();
    if (where.directory.empty()) return {};
    // The store path is built as bytes and decoded to a QString here; the caller encodes it back
    // with encodeName before handing it to the store.
    return QFile::decodeName(QByteArray::fromStdString(store::storePath(where.directory)));
}

// The order is: choose and check the file, keep restores off it, open, refuse writing on a
// read-only file, fold in sync copies, run the command, then check the file after a write.
int StoreCommand::execute(Context& cx, const QCommandLineParser& parser)
{
    Session session;
    session.storePath = chosenStorePath(cx);
    if (session.storePath.isEmpty()) {
        cx.io.err(tr("No folder for the store: the home folder is unknown; name one with --store FILE"));
        return kStoreTrouble;
    }
    const std::string path = QFile::encodeName(session.storePath).toStdString();
    // Open never creates a file; a missing one is told apart from one that cannot be read.
    if (!QFileInfo(session.storePath).isFile()) {
        cx.io.err(Words::storeMissing(session.storePath));
        return kStoreTrouble;
    }
    // No restore replaces the file under this command.
    if (!store::backup::holdStore(path) && store::backup::restoreRunning(path)) {
        cx.io.err(tr("A restore of %1 is running; try again when it has ended").arg(session.storePath));
        return kStoreTrouble;
    }
    {
        // The LockWait lives only for the open and ends at the closing brace, before any failure
        // is told.
        const store::LockWait wait;
        if (!session.connection.open(path, store::kDatabasePassword)) {
            const store::Failure f = session.connection.lastFailure();
            // A file whose first page no key of ours opens is another program's, not a damaged store.
            if (f == store::Failure::Damaged && store::backup::checkStore(path, store::backup::Depth::Quick).health
                                                    == store::backup::Health::NotAStore) {
                cx.io.err(Words::notAStore(session.storePath, path));
                return kStoreTrouble;
            }
            // Busy and Damaged keep their meaning; every other open failure is told as Unreadable.
            const accounts::Outcome why = f == store::Failure::Busy      ? accounts::Outcome::Busy
                                          : f == store::Failure::Damaged ? accounts::Outcome::Damaged
                                                                         : accounts::Outcome::Unreadable;
            return fail(cx.io, why, session);
        }
    }
    // The file's identity right after opening is what beforeWrite and afterWrite later compare
    // against to notice a replaced file.
    session.opened = accounts::shared::fileAt(path);
    // A read-only file stops only commands that would change the store; reading commands go on.
    if (changesStoreWith(parser) && session.connection.isReadOnly()) return fail(cx.io, accounts::Outcome::ReadOnly, session);
    // Copies left by a sync program are folded in only when the store can be written.
    if (!session.connection.isReadOnly()) {
        if (const int status = foldIn(cx, session, path); status != kDone) return status;
    }
    const int status = executeOnStore(cx, session, parser);
    // The after-write check runs only while the connection is still open, and its failure is told
    // only when the command itself succeeded, so the command's own failure status comes first.
    if (changesStoreWith(parser) && session.connection.isOpen()) {
        const store::LockWait wait;
        const accounts::Outcome kept = accounts::shared::afterWrite(session.connection, path, session.opened);
        if (kept != accounts::Outcome::Done && status == kDone) return fail(cx.io, kept, session);
    }
    return status;
}

int StoreCommand::foldIn(Context& cx, Session& session, const std::string& path)
{
    accounts::shared::Folded folded;
    {
        const store::LockWait wait;
        folded = accounts::shared::foldIn(session.connection, path);
    }
    // All reports go to the error output, keeping the standard output for the command's own
    // result.
    if (folded.outcome != accounts::Outcome::Done) return fail(cx.io, folded.outcome, session);
    const auto shown = [](const std::string& p) { return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(p))); };
    if (folded.merged)
        cx.io.err(tr("Changes from another computer were merged into the store: %1")
                      .arg(mergeSummary(folded.changes, session.storePath))
                  + QLatin1Char('\n'));
    for (const std::string& moved : folded.moved)
        cx.io.err(tr("A copy the sync program left beside the store was merged and moved to %1").arg(shown(moved))
                  + QLatin1Char('\n'));
    for (const std::string& copy : folded.unusable)
        cx.io.err(tr("%1 looks like a copy the sync program left, but it does not open as a store; left as it is")
                      .arg(shown(copy))
                  + QLatin1Char('\n'));
    // Each user whose protected book was left alone is named, with the store's folder shown in
    // native form.
    for (const std::string& user : folded.leftAlone)
        cx.io.err(protectedLeftText(QString::fromStdString(user), shown(store::backup::folderOf(path))) + QLatin1Char('\n'));
    return kDone;
}

BookCommand::BookCommand(QString name, QString description) : StoreCommand(std::move(name), std::move(description))
{
    addArgument(QStringLiteral("USER"), tr("the user whose book it is; the user's password is asked"));
}

// The positional arguments with the leading USER dropped.
QStringList BookCommand::argumentsAfterUser(const QCommandLineParser& parser)
{
    return parser.positionalArguments().mid(1);
}

int BookCommand::executeOnStore(Context& cx, Session& session, const QCommandLineParser& parser)
{
    const QString user = parser.positionalArguments().constFirst();
    session.user = user.toStdString();
    const std::optional<QString> password = cx.io.askSecret(tr("Password for %1: ").arg(user));
    if (!password) {
        cx.io.err(tr("No password given for %1").arg(user));
        return kBadInput;
    }
    accounts::Outcome signedIn;
    {
        const store::LockWait wait;
        signedIn = accounts::checkSignIn(session.connection, session.user, password->toStdString());
    }
    // An empty user name is a usage error with kBadInput, not a store failure.
    if (signedIn == accounts::Outcome::EmptyName) return usageError(cx, tr("The user name must not be empty"));
    if (signedIn != accounts::Outcome::Done) return fail(cx.io, signedIn, session);
    // The password prompt may have lasted while a sync program replaced the file.
    if (changesStore()) {
        const store::LockWait wait;
        const std::string path = QFile::encodeName(session.storePath).toStdString();
        const accounts::Outcome o = accounts::shared::beforeWrite(session.connection, path, session.opened);
        if (o != accounts::Outcome::Done) return fail(cx.io, o, session);
    }
    return executeOnBook(cx, session, parser);
}

}  // namespace cli
