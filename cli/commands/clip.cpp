#include "cli/commands/commands.h"

#include "cli/clipboard_holder.h"
#include "cli/console.h"
#include "cli/entries.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace cli {

namespace {

// An interrupt while the text is served takes it off the clipboard before the program ends.
int signalPipe[2] = {-1, -1};

void noteSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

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

    bool needsDesktop() const override { return true; }

private:
    int executeOnBook(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        const QStringList args = argumentsAfterUser(parser);
        int seconds = 10;
        if (args.size() > 1) {
            bool ok = false;
            seconds = args.at(1).toInt(&ok);
            if (!ok || seconds < 0 || seconds > kLongestWait)
                return usageError(cx, tr("SECONDS is a whole number from 0 to %1").arg(kLongestWait));
        }
        const QString field = parser.value(QStringLiteral("field"));
        if (field != QStringLiteral("account") && field != QStringLiteral("password") && field != QStringLiteral("note"))
            return usageError(cx, tr("--field is account, password or note"));
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
            cx.io.err(tr("No desktop to hold the clipboard (no display)"));
            return kBadInput;
        }

        std::vector<accounts::Entry> entries;
        if (const int status = loadEntries(cx, session, entries); status != kDone) return status;
        int status = kDone;
        const accounts::Entry* e = EntryWords::resolve(cx.io, entries, args.at(0), &status);
        if (e == nullptr) return status;
        const std::string& text = field == QStringLiteral("account") ? e->account
                                  : field == QStringLiteral("note")  ? e->note
                                                                     : e->password;
        // Nothing the store holds is needed while the text is served.
        session.connection.close();

        ClipboardHolder holder(QGuiApplication::clipboard());
        QObject::connect(&holder, &ClipboardHolder::finished, qApp, [] { QCoreApplication::exit(kDone); });
        std::unique_ptr<QSocketNotifier> interrupt;
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
            interrupt = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
            QObject::connect(interrupt.get(), &QSocketNotifier::activated, &holder, &ClipboardHolder::release);
            std::signal(SIGINT, noteSignal);
            std::signal(SIGTERM, noteSignal);
            std::signal(SIGHUP, noteSignal);
        }
        holder.hold(QString::fromStdString(text), field == QStringLiteral("password"), std::chrono::seconds(seconds));
        return QCoreApplication::exec();
    }
};

}  // namespace

std::unique_ptr<Command> makeClipCommand()
{
    return std::make_unique<Clip>();
}

}  // namespace cli
