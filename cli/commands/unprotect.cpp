// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"
#include "cli/commands/protection_change.h"

namespace cli {

namespace {

using namespace protecting;

// Fills in ProtectionChange's four hooks for unprotect. protects() is false, so a book that is
// already unprotected only gets the unchanged message, and no password is asked. Otherwise the
// shared flow asks the password once and hands it to accounts::unprotectUser with the session's
// connection and user. On success the changed text is printed.
class Unprotect : public ProtectionChange {
    Q_DECLARE_TR_FUNCTIONS(Unprotect)
public:
    Unprotect()
        : ProtectionChange(QStringLiteral("unprotect"),
                           tr("Turns a protected book back into a plain one, which opens everywhere again (the "
                              "password is asked)."))
    {
        addArgument(QStringLiteral("USER"), tr("the user whose book is protected"));
    }

private:
    bool protects() const override { return false; }
    QString unchanged(const QString& user) const override
    {
        return tr("The book of %1 is not protected; nothing changed.\n").arg(user);
    }
    accounts::Outcome change(Session& session, const std::string& password) const override
    {
        return accounts::unprotectUser(session.connection, session.user, password);
    }
    QString changed(const QString& user) const override
    {
        return tr("The book of %1 is no longer protected: it opens everywhere again, in any copy of the program "
                  "and with the store's key alone.\n")
            .arg(user);
    }
};

}  // namespace

std::unique_ptr<Command> makeUnprotectCommand()
{
    return std::make_unique<Unprotect>();
}

}  // namespace cli
