// SPDX-License-Identifier: GPL-3.0-or-later
// Protected books in test fixtures.
#pragma once

#include "tests/support/program_dir.h"

namespace testsupport {

// Turns the user's book into a protected one through the account core (at the cost the process
// has set: tests lower it with accounts::setSealingCost). False unless done.
bool protectUser(ProgramDir& dir, const QString& name, const QString& password);
// Adds an entry to the user's protected book as its owner would (signed in with the password, then
// signed out), sealed and listed as the account core does. False unless done.
bool addProtectedEntry(ProgramDir& dir, const QString& name, const QString& password, const QString& account,
                       const QString& entryPassword);
// Makes the process derive at Argon2id's least cost from now on: protected fixtures sign in many
// times (each verifier carries its own cost, so nothing else changes).
void lowerSealingCost();
// The whole store as the stock sqlcipher shell dumps it, keyed with the store's key.
QString dump(const ProgramDir& dir);

}  // namespace testsupport
