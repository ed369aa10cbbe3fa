// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/protection.h"

#include "accounts/protection.h"

#include <QProcess>

namespace testsupport {

bool protectUser(ProgramDir& dir, const QString& name, const QString& password)
{
    // && short-circuits, so protectUser runs only on an open store. The result is true only when
    // it reports Done.
    store::Connection c;
    return c.open(dir.storePath(), store::kDatabasePassword)
           && accounts::protectUser(c, name.toStdString(), password.toStdString()) == accounts::Outcome::Done;
}

bool addProtectedEntry(ProgramDir& dir, const QString& name, const QString& password, const QString& account,
                       const QString& entryPassword)
{
    // The entry is added while signed in with the owner's password, and the note is always empty.
    store::Connection c;
    const bool done = c.open(dir.storePath(), store::kDatabasePassword)
                      && accounts::checkSignIn(c, name.toStdString(), password.toStdString()) == accounts::Outcome::Done
                      && accounts::addEntry(c, name.toStdString(), account.toStdString(), entryPassword.toStdString(), "")
                                 .outcome
                             == accounts::Outcome::Done;
    // Runs whatever the outcome, including a failed open or sign-in, so no signed-in state carries
    // over into the next test.
    accounts::signOut();
    return done;
}

void lowerSealingCost()
{
    // Applies to every derivation in the process from this call on.
    accounts::setSealingCost(accounts::kLeastCost);
}

QString dump(const ProgramDir& dir)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {QString::fromStdString(dir.storePath())});
    shell.write(QByteArray("PRAGMA key='") + store::kDatabasePassword + "';\n.dump\n");
    shell.closeWriteChannel();
    shell.waitForFinished(30000);
    return QString::fromUtf8(shell.readAllStandardOutput());
}

}  // namespace testsupport
