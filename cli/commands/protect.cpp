// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"
#include "cli/commands/protection_change.h"

#include "accounts/protection.h"
#include "cli/console.h"
#include "cli/words.h"

namespace cli {

namespace {

using namespace protecting;

// ProtectionChange drives the steps and calls these overrides. protects() returning true marks
// this as the protecting direction.
class Protect : public ProtectionChange {
    Q_DECLARE_TR_FUNCTIONS(Protect)
public:
    Protect()
        : ProtectionChange(QStringLiteral("protect"),
                           tr("Protects the user's book: its entries are sealed under a key that only the user's "
                              "password opens (the password is asked)."))
    {
        addArgument(QStringLiteral("USER"), tr("the user whose book is protected"));
    }

private:
    bool protects() const override { return true; }
    // Text for a book that is protected already; it ends in its own newline.
    QString unchanged(const QString& user) const override
    {
        return tr("The book of %1 is protected already; nothing changed.\n").arg(user);
    }
    accounts::Outcome change(Session& session, const std::string& password) const override
    {
        // Acts on session.user, with the password passed in by ProtectionChange.
        return accounts::protectUser(session.connection, session.user, password);
    }
    QString changed(const QString& user) const override { return Protection::protectedNow(user); }
};

}  // namespace

// Returns the same notice as changed(), for use outside this class.
QString protectedNotice(const QString& user)
{
    return Protection::protectedNow(user);
}

std::unique_ptr<Command> makeProtectCommand()
{
    return std::make_unique<Protect>();
}

}  // namespace cli
