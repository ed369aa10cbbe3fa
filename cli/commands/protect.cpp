// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"
#include "cli/commands/protection_change.h"

#include "accounts/protection.h"
#include "accounts/scrub.h"
#include "cli/console.h"
#include "cli/words.h"

#include <QFile>

namespace cli {

namespace {

using namespace protecting;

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

}  // namespace

QString protectedNotice(const QString& user)
{
    return Protection::protectedNow(user);
}

std::unique_ptr<Command> makeProtectCommand()
{
    return std::make_unique<Protect>();
}

}  // namespace cli
