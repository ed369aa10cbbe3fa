// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

#include "cli/console.h"
#include "cli/password_generator.h"

namespace cli {

namespace {

// Derives from Command rather than BookCommand, so it opens no store and needs no user.
class Generate : public Command {
    Q_DECLARE_TR_FUNCTIONS(Generate)
public:
    Generate() : Command(QStringLiteral("generate"), tr("Prints a password from the kernel's random source; letters and digits when no class is named."))
    {
        addOption(QCommandLineOption(QStringList{QStringLiteral("L"), QStringLiteral("length")},
                                     tr("its length (default %1)").arg(PasswordRule().length), QStringLiteral("LEN")));
        addOption(QCommandLineOption(QStringList{QStringLiteral("l"), QStringLiteral("lower")}, tr("lower-case letters")));
        addOption(QCommandLineOption(QStringList{QStringLiteral("U"), QStringLiteral("upper")}, tr("upper-case letters")));
        addOption(QCommandLineOption(QStringList{QStringLiteral("n"), QStringLiteral("numeric")}, tr("digits")));
        addOption(QCommandLineOption(QStringList{QStringLiteral("s"), QStringLiteral("special")}, tr("punctuation and symbols")));
        addOption(QCommandLineOption(QStringLiteral("exclude-similar"), tr("leave out 0 O 1 l I |")));
        addOption(QCommandLineOption(QStringLiteral("every-group"), tr("at least one character of every class named")));
    }

private:
    int execute(Context& cx, const QCommandLineParser& parser) override
    {
        PasswordRule rule;
        if (parser.isSet(QStringLiteral("length"))) {
            bool ok = false;
            // A value that is not an integer becomes 0, so generatePassword reports it as
            // BadLength. For example, "--length abc" gives 0, then the usage error naming 1 to
            // kLongestPassword.
            rule.length = parser.value(QStringLiteral("length")).toInt(&ok);
            if (!ok) rule.length = 0;
        }
        // Each class is on only when its flag is given; the rule is passed to generatePassword
        // with whatever combination was set.
        rule.lower = parser.isSet(QStringLiteral("lower"));
        rule.upper = parser.isSet(QStringLiteral("upper"));
        rule.digits = parser.isSet(QStringLiteral("numeric"));
        rule.symbols = parser.isSet(QStringLiteral("special"));
        rule.excludeSimilar = parser.isSet(QStringLiteral("exclude-similar"));
        rule.everyGroup = parser.isSet(QStringLiteral("every-group"));
        const GeneratedPassword g = generatePassword(rule);
        switch (g.outcome) {
        case Generated::Done:
            // One newline is appended, so the password stands alone on its line.
            cx.io.outBytes(g.text + '\n');
            return kDone;
        case Generated::BadLength:
            return usageError(cx, tr("The length is a whole number from 1 to %1").arg(kLongestPassword));
        case Generated::TooShortForEveryGroup:
            return usageError(cx, tr("--every-group needs at least one character per class: the length is too short"));
        // Falls out of the switch into the error below, as does any outcome not listed, and ends
        // with kStoreTrouble rather than a usage error.
        case Generated::NoRandomness:
            break;
        }
        cx.io.err(tr("The system's random source failed"));
        return kStoreTrouble;
    }
};

}  // namespace

std::unique_ptr<Command> makeGenerateCommand()
{
    return std::make_unique<Generate>();
}

}  // namespace cli
