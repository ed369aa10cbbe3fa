// SPDX-License-Identifier: GPL-3.0-or-later
// Protected books: a user's entries sealed under a key that only the user's password opens. No Qt.
#pragma once

#include "accounts/accounts.h"
#include "accounts/sealing.h"

#include <vector>

namespace accounts {

// ---- Protected books ----
//
// A protected user's entry texts are sealed under a data key that only the user's password opens
// (accounts/sealing.h). Every action above handles a protected user as any other: checkSignIn and
// checkPassword open the book with the password and keep its key in this process (accounts
// keyring); the entry actions seal and open on the way in and out; setPassword makes a new data
// key, wraps it under the new password and seals every entry again, in one transaction with freed
// space overwritten, so the old password and an old key row open nothing written after it. An
// entry action on a protected book that this process has not opened (or that another program has
// sealed afresh since) is Unreadable: the windows then keep what they show and say the store
// cannot be read. Damaged, read and checked inside each writing transaction: a sealed text that
// does not open, the mark in the user's row without its key row or the other way round, or a book
// this process opened that has lost both; then nothing is listed and nothing written.

struct Protection {
    Outcome outcome = Outcome::Done;
    bool on = false;  // when Done
};
Protection isProtected(store::Connection& c, const std::string& name);

// Turns the user's book into a protected one in one transaction: a verifier instead of the
// password, a new data key wrapped under the password, every entry's texts sealed in place. First
// match wins: a store outcome, NoSuchUser, EmptyPassword, WrongPassword (the user's password is
// asked), then Done (also for a book protected already, which stays as it is), ChangedMeanwhile
// (another program changed the user meanwhile), NoSuchUser (no entry table of the user's own),
// Refused, ReadOnly or a store outcome.
Outcome protectUser(store::Connection& c, const std::string& name, const std::string& password);
// The same, with the book sealed under a new password: the current one has lain in the file in
// plain text. After WrongPassword comes EmptyPassword (no new one), then SamePassword (the new
// one is the current one).
Outcome protectUser(store::Connection& c, const std::string& name, const std::string& current,
                    const std::string& newPassword);

// Turns a protected book back into a plain one in one transaction: every text opened and stored
// plain, the password in the user directory again, the wrapped key removed. A store outcome,
// NoSuchUser, WrongPassword, Damaged (a text or the key does not open: nothing written), then
// Done (also for a plain book), ChangedMeanwhile, Refused, ReadOnly or a store outcome.
Outcome unprotectUser(store::Connection& c, const std::string& name, const std::string& password);
// The same, salvaging what opens: an entry whose sealed texts do not open is deleted (its key goes
// with the protection) and its number added to `lost`; the others are kept.
Outcome unprotectUser(store::Connection& c, const std::string& name, const std::string& password,
                      std::vector<std::string>* lost);

// createUser's rules and outcomes; the new user's book is protected from the start.
Creation createProtectedUser(store::Connection& c, const std::string& name, const std::string& password,
                             const std::string& repeated);

// Argon2id's cost for verifiers and wrapped keys made from now on (kSignInCost unless a test
// fixture lowers it; each verifier carries its own cost, so a book made at any cost opens).
void setSealingCost(PwhashCost cost);
PwhashCost sealingCost();

// Forgets every data key this process has opened (leaving the book).
void signOut();

}  // namespace accounts
