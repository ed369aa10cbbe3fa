// SPDX-License-Identifier: GPL-3.0-or-later
// What the windows say to each outcome of the account core, in one table: the same outcome reads
// alike in every window, and an outcome an action has no words of its own for gets that action's
// "failed, nothing saved" line. The handlers keep what they do besides (focus, clearing boxes).
#pragma once

#include "accounts/accounts.h"

#include <QString>

namespace shell {

// The user actions that word an outcome.
enum class Action {
    SignIn,
    NewUser,
    CheckPassword,   // the administration window's password before deleting or changing
    DeleteUser,
    ResetPassword,   // the administration window's new password
    AddEntry,
    ChangeEntry,
    DeleteEntry,
    DeleteAllEntries,
    ChangePassword,  // the main window's own password
};
inline constexpr Action kEveryAction[] = {
    Action::SignIn,    Action::NewUser,     Action::CheckPassword, Action::DeleteUser,       Action::ResetPassword,
    Action::AddEntry,  Action::ChangeEntry, Action::DeleteEntry,   Action::DeleteAllEntries, Action::ChangePassword,
};

// The text for `outcome` of `action`: a store problem as storeProblemText tells it; for Done the
// action's word of success, empty where the window says nothing. `reason` words NameRefused.
QString outcomeText(accounts::Outcome outcome, Action action, const QString& storePath,
                    store::NameCheck reason = store::NameCheck::Ok);

// Why a new user's name cannot be taken.
QString unusableNameText(store::NameCheck check);

}  // namespace shell
