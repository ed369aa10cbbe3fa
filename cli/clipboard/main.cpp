// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli-clip: serves one text on the clipboard for vorbel-cli's clip, which hands it over by
// exec so that vorbel-cli itself never loads Qt Gui. Standard input holds the text (a memory file);
// the arguments are the seconds to keep it and whether it is a secret.
//   vorbel-cli-clip SECONDS secret|plain
#include "cli/clipboard/clipboard_holder.h"
#include "store/undumpable.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSocketNotifier>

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

// Qt's notes about the session (no XDG_RUNTIME_DIR, say) are no failure of the command; only its
// critical messages reach standard error.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    const QByteArray line = message.toLocal8Bit() + '\n';
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.constData(), static_cast<size_t>(line.size()));
}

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
    if (argc != 3) return 1;
    const long seconds = std::strtol(argv[1], nullptr, 10);
    const bool secret = std::strcmp(argv[2], "secret") == 0;
    std::string text = readAll(STDIN_FILENO);
    ::close(STDIN_FILENO);

    qInstallMessageHandler(quietMessages);
    QGuiApplication app(argc, argv);
    cli::ClipboardHolder holder(QGuiApplication::clipboard());
    QObject::connect(&holder, &cli::ClipboardHolder::finished, &app, [] { QCoreApplication::exit(0); });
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
