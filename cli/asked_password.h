// SPDX-License-Identifier: GPL-3.0-or-later
// The password of an entry being added or changed: generated (--generate [LEN]) or asked twice.
#pragma once

#include "accounts/sign_in_limit.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <string>

namespace cli {

struct Context;

class AskedPassword {
    Q_DECLARE_TR_FUNCTIONS(AskedPassword)
public:
    static QCommandLineOption generateOption();
    // kDone with the password in `password`, or the failure said and its status.
    static int get(Context& cx, const QCommandLineParser& parser, std::string& password);
    // A sign-in password, new: asked twice, with the windows' 16-byte limit.
    static int newSignInPassword(Context& cx, std::string& password, std::string& repeated);
};

// The windows' 16-byte limit, counted by the rule's one home.
using accounts::codePage936Length;
inline constexpr int kSignInLimit = accounts::kSignInLimitBytes;

}  // namespace cli
