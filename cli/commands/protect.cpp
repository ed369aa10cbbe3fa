// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

#include "accounts/protection.h"
#include "accounts/scrub.h"
#include "cli/asked_password.h"
#include "cli/console.h"
#include "cli/words.h"

#include <QFile>

namespace cli {

namespace {

// Protection changes nothing a user sees in the windows, so the command says what it does mean.
class Protection {
    Q_DECLARE_TR_FUNCTIONS(Protection)
public:
    static QString protectedNow(const QString& user)
    {
        return tr("The book of %1 is protected now: its entries are sealed under a key that only %1's password "
                  "opens.\n")
                   .arg(user)
               + tr("Older copies of the program cannot sign in as %1 and show only sealed texts.\n").arg(user)
               + tr("A forgotten password cannot be recovered: the entries are lost with it.\n");
    }
};

// Asks USER's password once; nullopt (with its line said) when none was given.
std::optional<std::string> askPassword(Context& cx, const QString& user)
{
    const std::optional<QString> password = cx.io.askSecret(BookCommand::tr("Password for %1: ").arg(user));
    if (!password) {
        cx.io.err(BookCommand::tr("No password given for %1").arg(user));
        return std::nullopt;
    }
    return password->toStdString();
}

// Protect and unprotect alike: the book's state read first, the password asked only when that state
// is to change.
class ProtectionChange : public StoreCommand {
public:
    using StoreCommand::StoreCommand;

protected:
    // Whether the book is protected once the command is done.
    virtual bool protects() const = 0;
    virtual QString unchanged(const QString& user) const = 0;
    virtual accounts::Outcome change(Session& session, const std::string& password,
                                     const std::string& newPassword) const = 0;
    virtual QString changed(const QString& user) const = 0;
    // Protect asks a new password after the current one.
    virtual bool asksNewPassword() const { return false; }
    virtual void after(Context&, const Session&, const QString&) const {}
    virtual void readOptions(const QCommandLineParser&) {}

private:
    bool changesStore() const override { return true; }

    int executeOnStore(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        const QString user = parser.positionalArguments().constFirst();
        session.user = user.toStdString();
        readOptions(parser);
        accounts::Protection now;
        {
            const store::LockWait wait;
            now = accounts::isProtected(session.connection, session.user);
        }
        if (now.outcome != accounts::Outcome::Done) return fail(cx.io, now.outcome, session);
        if (now.on == protects()) {
            cx.io.out(unchanged(user));
            return kDone;
        }
        const std::optional<std::string> password = askPassword(cx, user);
        if (!password) return kBadInput;
        std::string newPassword, repeated;
        if (asksNewPassword()) {
            // A wrong current password is told before the new one is asked for.
            accounts::Outcome current;
            {
                const store::LockWait wait;
                current = accounts::checkPassword(session.connection, session.user, *password);
            }
            if (current != accounts::Outcome::Done) return fail(cx.io, current, session);
            if (const int status = AskedPassword::newSignInPassword(cx, newPassword, repeated); status != kDone)
                return status;
            if (const accounts::Outcome o = accounts::checkNewPassword(newPassword, repeated);
                o != accounts::Outcome::Done)
                return fail(cx.io, o, session);
        }
        accounts::Outcome done;
        {
            const store::LockWait wait;
            done = change(session, *password, newPassword);
        }
        if (done != accounts::Outcome::Done) return fail(cx.io, done, session);
        cx.io.out(changed(user));
        after(cx, session, user);
        return kDone;
    }
};

class Protect : public ProtectionChange {
    Q_DECLARE_TR_FUNCTIONS(Protect)
public:
    Protect()
        : ProtectionChange(QStringLiteral("protect"),
                           tr("Protects the user's book: its entries are sealed under a key that only a new "
                              "password opens (the current password is asked, then the new one twice)."))
    {
        addArgument(QStringLiteral("USER"), tr("the user whose book is protected"));
    }

private:
    bool protects() const override { return true; }
    QString unchanged(const QString& user) const override
    {
        return tr("The book of %1 is protected already; nothing changed.\n").arg(user);
    }
    bool asksNewPassword() const override { return true; }
    accounts::Outcome change(Session& session, const std::string& password,
                             const std::string& newPassword) const override
    {
        return accounts::protectUser(session.connection, session.user, password, newPassword);
    }
    QString changed(const QString& user) const override { return Protection::protectedNow(user); }
    // The old password and the plain book stay readable in every copy taken before.
    void after(Context& cx, const Session& session, const QString& user) const override
    {
        const accounts::PlainCopies plain =
            accounts::copiesHoldingPlain(QFile::encodeName(session.storePath).toStdString(), session.user);
        if (plain.paths.empty()) return;
        cx.io.out(tr("%n backup copies still hold the book or the old password of %1 in plain text; remove them from "
                     "every copy with: vorbel-cli backup --scrub %1\n",
                     nullptr, int(plain.paths.size()))
                      .arg(user));
    }
};

class Unprotect : public ProtectionChange {
    Q_DECLARE_TR_FUNCTIONS(Unprotect)
public:
    Unprotect()
        : ProtectionChange(QStringLiteral("unprotect"),
                           tr("Turns a protected book back into a plain one, which opens everywhere again (the "
                              "password is asked)."))
    {
        addArgument(QStringLiteral("USER"), tr("the user whose book is protected"));
        addOption(QCommandLineOption(QStringLiteral("salvage"),
                                     tr("keeps what opens: an entry whose sealed texts do not open is removed and "
                                        "named, instead of nothing being changed")));
    }

private:
    bool protects() const override { return false; }
    void readOptions(const QCommandLineParser& parser) override { salvage_ = parser.isSet(QStringLiteral("salvage")); }
    void after(Context& cx, const Session&, const QString& user) const override
    {
        for (const std::string& number : lost_)
            cx.io.err(tr("Entry %1 of %2's book did not open and is gone").arg(QString::fromStdString(number), user));
    }
    QString unchanged(const QString& user) const override
    {
        return tr("The book of %1 is not protected; nothing changed.\n").arg(user);
    }
    accounts::Outcome change(Session& session, const std::string& password, const std::string&) const override
    {
        return accounts::unprotectUser(session.connection, session.user, password, salvage_ ? &lost_ : nullptr);
    }
    bool salvage_ = false;
    mutable std::vector<std::string> lost_;
    QString changed(const QString& user) const override
    {
        return tr("The book of %1 is no longer protected: it opens everywhere again, in any copy of the program "
                  "and with the store's key alone.\n")
            .arg(user);
    }
};

}  // namespace

QString protectedNotice(const QString& user)
{
    return Protection::protectedNow(user);
}

std::unique_ptr<Command> makeProtectCommand()
{
    return std::make_unique<Protect>();
}

std::unique_ptr<Command> makeUnprotectCommand()
{
    return std::make_unique<Unprotect>();
}

}  // namespace cli
