// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/asked_password.h"

#include "cli/command.h"
#include "cli/console.h"
#include "cli/password_generator.h"

namespace cli {

// The help text shows the default length taken from a fresh PasswordRule, so it follows whatever
// that rule's default is.
QCommandLineOption AskedPassword::generateOption()
{
    return QCommandLineOption(QStringLiteral("generate"),
                              tr("a generated password of LEN letters and digits (default %1), printed once")
                                  .arg(PasswordRule().length),
                              QStringLiteral("LEN"));
}

int AskedPassword::get(Context& cx, const QCommandLineParser& parser, std::string& password)
{
    // With --generate nothing is prompted: the password comes from generatePassword and only its
    // outcome decides the status; otherwise the user is asked twice.
    if (parser.isSet(QStringLiteral("generate"))) {
        PasswordRule rule;
        const QString length = parser.value(QStringLiteral("generate"));
        // An empty value keeps the rule's default length; a value that is not a whole number, such
        // as "12x", is passed on as 0 rather than ignored, so it never silently becomes the
        // default.
        if (!length.isEmpty()) {
            bool ok = false;
            rule.length = length.toInt(&ok);
            if (!ok) rule.length = 0;
        }
        const GeneratedPassword g = generatePassword(rule);
        if (g.outcome == Generated::BadLength) {
            cx.io.err(tr("A generated password has 1 to %1 characters").arg(kLongestPassword));
            return kBadInput;
        }
        // Any outcome other than Done or BadLength is told as a random-source failure and returns
        // kStoreTrouble, not kBadInput.
        if (g.outcome != Generated::Done) {
            cx.io.err(tr("The system's random source failed; nothing changed"));
            return kStoreTrouble;
        }
        password = g.text;
        return kDone;
    }
    const std::optional<QString> first = cx.io.askSecret(tr("Password for the entry: "));
    // The repeat is asked only when the first prompt gave an answer, so a missing answer to either
    // one ends here with kBadInput.
    const std::optional<QString> second = first ? cx.io.askSecret(tr("Repeat the password: ")) : std::nullopt;
    if (!second) {
        cx.io.err(tr("No password given; nothing changed"));
        return kBadInput;
    }
    if (*first != *second) {
        cx.io.err(tr("The two passwords differ; nothing changed"));
        return kBadInput;
    }
    password = first->toStdString();
    return kDone;
}

// Unlike get, the two answers are not compared here but both handed back, so the caller decides
// what a difference means; only the byte limit is checked.
int AskedPassword::newSignInPassword(Context& cx, std::string& password, std::string& repeated)
{
    const std::optional<QString> first = cx.io.askSecret(tr("New password: "));
    const std::optional<QString> second = first ? cx.io.askSecret(tr("Repeat the new password: ")) : std::nullopt;
    if (!second) {
        cx.io.err(tr("No password given; nothing changed"));
        return kBadInput;
    }
    password = first->toStdString();
    repeated = second->toStdString();
    // The windows' boxes take no more; a longer password could never be typed at sign-in.
    if (codePage936Length(password) > kSignInLimit || codePage936Length(repeated) > kSignInLimit) {
        // The limit is in bytes, not characters: a Chinese character takes 2 bytes in code page
        // 936, so 8 of them fill 16 bytes and a ninth is refused.
        cx.io.err(tr("A sign-in password takes at most %1 bytes (code page 936); nothing changed").arg(kSignInLimit));
        return kBadInput;
    }
    return kDone;
}

}  // namespace cli
