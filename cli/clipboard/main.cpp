// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli-clip: serves one text on the clipboard for vorbel-cli's clip, which hands it over by
// exec so that vorbel-cli itself never loads Qt Gui. Standard input holds the text (a memory file);
// the arguments are the seconds to keep it, whether it is a secret, and vorbel-cli's words (in the
// user's language) for a desktop that does not answer and for the line that counts down.
//   vorbel-cli-clip SECONDS secret|plain [NO-DISPLAY-TEXT [COUNTDOWN-TEXT-WITH-%1]]
#include "cli/clipboard/clipboard_holder.h"
#include "store/undumpable.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

#include <csignal>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// An interrupt while the text is served takes it off the clipboard before the program ends.
int signalPipe[2] = {-1, -1};

void noteSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

const char* noDisplayText = "No desktop answers to hold the clipboard";

void say(const QByteArray& text)
{
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.constData(), static_cast<size_t>(text.size()));
}

// Qt's notes about the session (no XDG_RUNTIME_DIR, say) are no failure of the command; only its
// critical messages reach standard error. A platform that cannot start (a display that is not
// there, a dead Wayland socket) is Qt's fatal message and an abort: the user is told in their own
// words instead, and the command fails.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        say(QByteArray(noDisplayText) + '\n');
        ::_exit(1);
    }
    if (type != QtCriticalMsg) return;
    say(message.toLocal8Bit() + '\n');
}

// The seconds left, redrawn in place on a terminal and wiped at the end.
class Countdown {
public:
    Countdown(QString text, long seconds) : text_(std::move(text)), seconds_(seconds), shown_(::isatty(STDERR_FILENO) == 1 && seconds > 0)
    {
        if (!shown_) return;
        started_.start();
        QObject::connect(&tick_, &QTimer::timeout, [this] { draw(); });
        tick_.start(250);
        draw();
    }
    ~Countdown() { stop(); }
    Countdown(const Countdown&) = delete;
    Countdown& operator=(const Countdown&) = delete;

    void stop()
    {
        if (!shown_) return;
        shown_ = false;
        tick_.stop();
        say("\r\033[K");
    }

private:
    void draw()
    {
        const long left = std::max(0L, seconds_ - long(started_.elapsed() / 1000));
        if (left == drawn_) return;
        drawn_ = left;
        say("\r\033[K" + text_.arg(left).toLocal8Bit());
    }

    QString text_;
    long seconds_;
    bool shown_;
    long drawn_ = -1;
    QTimer tick_;
    QElapsedTimer started_;
};

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    // The exec that started this program made it dumpable again; the text served is a secret.
    store::makeUndumpable();
    if (argc < 3 || argc > 5) return 1;
    if (argc > 3) noDisplayText = argv[3];
    const QString countdown = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("Clipboard is emptied in %1 s");
    const long seconds = std::strtol(argv[1], nullptr, 10);
    const bool secret = std::strcmp(argv[2], "secret") == 0;
    std::string text = readAll(STDIN_FILENO);
    ::close(STDIN_FILENO);

    qInstallMessageHandler(quietMessages);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    // These platforms keep a clipboard only inside this process: nobody could paste from it.
    if (const QString platform = QGuiApplication::platformName(); platform == u"offscreen" || platform == u"minimal") {
        say(QByteArray(noDisplayText) + '\n');
        return 1;
    }
    cli::ClipboardHolder holder(QGuiApplication::clipboard());
    Countdown shown(countdown, seconds);
    QObject::connect(&holder, &cli::ClipboardHolder::finished, &app, [&shown] {
        shown.stop();
        QCoreApplication::exit(0);
    });
    std::unique_ptr<QSocketNotifier> interrupt;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        interrupt = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(interrupt.get(), &QSocketNotifier::activated, &holder, &cli::ClipboardHolder::release);
        std::signal(SIGINT, noteSignal);
        std::signal(SIGTERM, noteSignal);
        std::signal(SIGHUP, noteSignal);
    }
    holder.hold(QString::fromStdString(text), secret, std::chrono::seconds(seconds));
    std::fill(text.begin(), text.end(), '\0');
    return QCoreApplication::exec();
}
