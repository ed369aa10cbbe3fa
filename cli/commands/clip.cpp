// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

#include "cli/console.h"
#include "cli/entries.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

#ifndef VORBEL_CLI_HELPER_DIR
// Without a configured folder the fallback path becomes "/vorbel-cli-clip" at the root.
#define VORBEL_CLI_HELPER_DIR ""
#endif

namespace cli {

namespace {

// The clipboard is served by vorbel-cli-clip, which loads Qt Gui: beside this program in a build,
// in the package's helper folder once installed.
QString clipboardHelper()
{
    // A helper beside the running program wins over the installed one, so a build runs its own
    // helper.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/vorbel-cli-clip");
    if (QFileInfo(beside).isExecutable()) return beside;
    return QFile::decodeName(VORBEL_CLI_HELPER_DIR) + QStringLiteral("/vorbel-cli-clip");
}

// 2147483 s is 2147483000 ms, which still fits in a signed 32-bit int, whose largest value is
// 2147483647.
inline constexpr int kLongestWait = 2147483;  // seconds a timer can count in milliseconds

class Clip : public BookCommand {
    Q_DECLARE_TR_FUNCTIONS(Clip)
public:
    Clip() : BookCommand(QStringLiteral("clip"), tr("Puts a field of one entry on the clipboard and, after SECONDS, empties the clipboard if it still holds it; waits meanwhile."))
    {
        addArgument(QStringLiteral("ENTRY"), tr("the entry's number, or the account or note of exactly one entry"));
        addArgument(QStringLiteral("SECONDS"), tr("how long the text stays (default 10; 0 keeps it until something else is copied)"), true);
        addOption(QCommandLineOption(QStringLiteral("field"), tr("account, password (default) or note"), QStringLiteral("FIELD"),
                                     QStringLiteral("password")));
    }

private:
    int executeOnBook(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        const QStringList args = argumentsAfterUser(parser);
        // With only ENTRY given, args has one word and the default of 10 seconds holds.
        int seconds = 10;
        if (args.size() > 1) {
            bool ok = false;
            seconds = args.at(1).toInt(&ok);
            // toInt sets ok false for anything that is not a whole number, such as "1.5" or "ten";
            // negatives and values past kLongestWait are refused as well.
            if (!ok || seconds < 0 || seconds > kLongestWait)
                return usageError(cx, tr("SECONDS is a whole number from 0 to %1").arg(kLongestWait));
        }
        const QString field = parser.value(QStringLiteral("field"));
        if (field != QStringLiteral("account") && field != QStringLiteral("password") && field != QStringLiteral("note"))
            return usageError(cx, tr("--field is account, password or note"));
        // With none of the three variables set there can be no display, so this is refused before
        // the book is read.
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr
            && std::getenv("QT_QPA_PLATFORM") == nullptr) {
            cx.io.err(tr("No desktop to hold the clipboard (no display)"));
            return kBadInput;
        }

        std::vector<accounts::Entry> entries;
        if (const int status = loadEntries(cx, session, entries); status != kDone) return status;
        int status = kDone;
        const accounts::Entry* e = EntryWords::resolve(cx.io, entries, args.at(0), &status);
        if (e == nullptr) return status;
        // Qt's offscreen and minimal platforms hold a clipboard nobody else can paste from.
        const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(u':', 0, 0);
        if (platform == u"offscreen" || platform == u"minimal") {
            cx.io.err(tr("No desktop to hold the clipboard (the platform %1 has none)").arg(platform));
            return kBadInput;
        }
        // --field defaults to password, and any other value was refused above, so the last branch
        // is the password.
        const std::string& text = field == QStringLiteral("account") ? e->account
                                  : field == QStringLiteral("note")  ? e->note
                                                                     : e->password;
        // The text goes to the helper in a memory file as its standard input, and the helper takes
        // this process's place: the user's shell waits for it as for this command.
        session.connection.close();
        const QString helper = clipboardHelper();
        const int fd = ::memfd_create("vorbel-clip", MFD_CLOEXEC);
        bool written = fd >= 0;
        // Writes until the whole text is in the memory file, retrying on EINTR; an error or a
        // zero-byte write stops with written false. Empty text skips the loop and stays written.
        for (size_t done = 0; written && done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            written = n > 0;
            done += written ? static_cast<size_t>(n) : 0;
        }
        // The offset goes back to 0 so the helper reads from the start. The copy dup2 makes on
        // descriptor 0 does not carry close-on-exec, so it survives exec while fd itself closes.
        if (written && ::lseek(fd, 0, SEEK_SET) == 0 && ::dup2(fd, STDIN_FILENO) == STDIN_FILENO) {
            // Buffered output is flushed now, because exec replaces the process and would drop it.
            cx.io.flush();
            const QByteArray path = QFile::encodeName(helper);
            const QByteArray secs = QByteArray::number(seconds);
            // Only the password is passed to the helper as "secret"; the account and the note go
            // as "plain".
            const char* kind = field == QStringLiteral("password") ? "secret" : "plain";
            // The helper's messages are translated here and passed as arguments, so it needs no
            // translations of its own.
            const QByteArray noDisplay = tr("No desktop answers to hold the clipboard (the display is not there)").toLocal8Bit();
            const QByteArray countdown = tr("The clipboard is emptied in %1 s").toLocal8Bit();
            ::execl(path.constData(), "vorbel-cli-clip", secs.constData(), kind, noDisplay.constData(), countdown.constData(),
                    static_cast<char*>(nullptr));
        }
        // Reached only when the memory file could not be made, written or set as standard input,
        // or when execl returned because the helper could not be started.
        cx.io.err(tr("Cannot start %1 to hold the clipboard").arg(helper));
        return kBadInput;
    }
};

}  // namespace

std::unique_ptr<Command> makeClipCommand()
{
    return std::make_unique<Clip>();
}

}  // namespace cli
