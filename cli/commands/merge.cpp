// SPDX-License-Identifier: GPL-3.0-or-later
// merge: another copy of the store (from another computer) into this one.
#include "cli/commands/commands.h"

#include "accounts/merge.h"
#include "accounts/shared_folder.h"
#include "cli/console.h"
#include "cli/words.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cli {

namespace {

// A StoreCommand acts on the whole store rather than one user's book, so the merge covers every
// user.
class Merge : public StoreCommand {
    Q_DECLARE_TR_FUNCTIONS(Merge)
public:
    Merge()
        : StoreCommand(QStringLiteral("merge"),
                       tr("Merges another copy of the store (from another computer) into this one, for every user."))
    {
        addArgument(QStringLiteral("FILE"), tr("the other copy; it is only read"));
    }

private:
    bool changesStore() const override { return true; }

    int executeOnStore(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        const QStringList args = parser.positionalArguments();
        // Exactly one positional argument is accepted; none or several give a usage error.
        if (args.size() != 1)
            return usageError(cx, tr("merge takes one FILE"));
        // The native form is used only in messages; the encoded path is what the store calls
        // receive.
        const QString file = QDir::toNativeSeparators(args.constFirst());
        const std::string path = QFile::encodeName(args.constFirst()).toStdString();
        // QFileInfo::isFile is false for a missing path, a folder or a device, and all of these
        // are reported as not there.
        if (!QFileInfo(args.constFirst()).isFile()) {
            cx.io.err(tr("%1 is not there").arg(file));
            return kBadInput;
        }
        // Comparing what fileAt returns for both paths stops the store from being merged into
        // itself, even when it is reached by another path.
        if (accounts::shared::fileAt(path) == accounts::shared::fileAt(QFile::encodeName(session.storePath).toStdString())) {
            cx.io.err(tr("%1 is the store itself; nothing to merge").arg(file));
            return kBadInput;
        }
        accounts::MergeReport r;
        {
            const store::LockWait wait;
            r = accounts::mergeFrom(session.connection, path);
        }
        // The other copy could not be opened as a store; its error text is appended and nothing
        // was merged.
        if (r.otherUnusable) {
            cx.io.err(tr("%1 is not a store this program opens; nothing merged: %2")
                          .arg(file, QString::fromStdString(r.otherError)));
            return kBadInput;
        }
        if (r.outcome != accounts::Outcome::Done)
            return fail(cx.io, r.outcome, session);
        // Protected books that differ under one data key merge with it: their owners' passwords open it.
        if (!r.protectedNeedKey.empty()) {
            // Set once any password is accepted; only then is the merge run a second time.
            bool opened = false;
            for (const std::string& user : r.protectedNeedKey) {
                const QString shown = QString::fromStdString(user);
                const std::optional<QString> password =
                    cx.io.askSecret(tr("Password for %1, whose protected book differs in %2: ").arg(shown, file));
                // No answer skips that user; the user stays unmerged.
                if (!password)
                    continue;
                const accounts::Outcome o = accounts::checkPassword(session.connection, user, password->toStdString());
                // A wrong password is reported and the loop moves on to the next user; any other
                // failure ends the command.
                if (o == accounts::Outcome::WrongPassword)
                    cx.io.err(tr("Wrong password for %1").arg(shown) + QLatin1Char('\n'));
                else if (o != accounts::Outcome::Done)
                    return fail(cx.io, o, session);
                else
                    opened = true;
            }
            if (opened) {
                accounts::MergeReport more;
                {
                    const store::LockWait wait;
                    // Run again on the same connection after the passwords were checked, so the
                    // protected books that now open can be merged.
                    more = accounts::mergeFrom(session.connection, path);
                }
                // An unusable copy on this second pass returns kBadInput with no message.
                if (more.otherUnusable || more.outcome != accounts::Outcome::Done)
                    return more.otherUnusable ? kBadInput : fail(cx.io, more.outcome, session);
                // more takes in the first pass's writes through addWrites, then replaces r, so the
                // summary and the wrote flag reflect both passes.
                accounts::addWrites(more, r);
                r = std::move(more);
            }
        }
        // Each protected book that was still not merged gets its own notice on standard error.
        for (const std::string& user : r.protectedLeft)
            cx.io.err(leftAloneText(QString::fromStdString(user), file) + QLatin1Char('\n'));
        // When nothing was written, the command still succeeds and says that the store already
        // held everything.
        if (!r.wrote) {
            cx.io.out(tr("Nothing to merge: this store already holds everything in %1").arg(file) + QLatin1Char('\n'));
            return kDone;
        }
        cx.io.out(summary(r, file) + QLatin1Char('\n'));
        return kDone;
    }

public:
    // Public and static, so mergeSummary below can build the same line outside the class; the
    // seven counts fill the placeholders in order.
    static QString summary(const accounts::MergeReport& r, const QString& from)
    {
        return tr("Merged %1: %2 entries added, %3 changed, %4 deleted; %5 users added, %6 deleted, %7 passwords taken")
            .arg(from)
            .arg(r.entriesAdded)
            .arg(r.entriesChanged)
            .arg(r.entriesDeleted)
            .arg(r.usersAdded)
            .arg(r.usersDeleted)
            .arg(r.passwordsTaken);
    }

    static QString leftAloneText(const QString& user, const QString& kept)
    {
        return tr("The protected book of %1 differs in %2 and is left as it is here; nothing is lost: that copy "
                  "is kept, and its entries can be exported from it and imported here")
            .arg(user, kept);
    }
};

}  // namespace

std::unique_ptr<Command> makeMergeCommand()
{
    return std::make_unique<Merge>();
}

// Gives code outside this file the merge summary text without access to the Merge class.
QString mergeSummary(const accounts::MergeReport& r, const QString& from)
{
    return Merge::summary(r, from);
}

QString protectedLeftText(const QString& user, const QString& kept)
{
    return Merge::leftAloneText(user, kept);
}

}  // namespace cli
