// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

// The terminal as it was before a secret was asked, so that an interrupt does not leave the
// user's shell without echo.
struct termios savedTerminal;
volatile sig_atomic_t terminalChanged = 0;

void restoreTerminalAndDie(int signal)
{
    if (terminalChanged) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

Console::Console() : interactive_(::isatty(STDIN_FILENO) == 1) {}

Console::~Console()
{
    flush();
}

void Console::out(const QString& text)
{
    outBuffer_ += text.toStdString();
    if (outBuffer_.size() > (1u << 16)) flush();
}

void Console::outBytes(const std::string& bytes)
{
    outBuffer_ += bytes;
    if (outBuffer_.size() > (1u << 16)) flush();
}

void Console::err(const QString& line)
{
    // Data asked so far comes first, as it would on a terminal.
    flush();
    const std::string bytes = line.toStdString() + '\n';
    writeAll(STDERR_FILENO, bytes.data(), bytes.size());
}

void Console::flush()
{
    if (outBuffer_.empty()) return;
    writeAll(STDOUT_FILENO, outBuffer_.data(), outBuffer_.size());
    outBuffer_.clear();
}

std::optional<QString> Console::askSecret(const QString& prompt)
{
    return readLine(prompt, true);
}

std::optional<QString> Console::askLine(const QString& prompt)
{
    return readLine(prompt, false);
}

std::optional<QString> Console::readLine(const QString& prompt, bool secret)
{
    flush();
    bool echoOff = false;
    if (interactive_) {
        const std::string shown = prompt.toStdString();
        writeAll(STDERR_FILENO, shown.data(), shown.size());
        if (secret && ::tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
            struct termios quiet = savedTerminal;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ECHONL;
            std::signal(SIGINT, restoreTerminalAndDie);
            std::signal(SIGTERM, restoreTerminalAndDie);
            std::signal(SIGHUP, restoreTerminalAndDie);
            std::signal(SIGTSTP, SIG_IGN);
            terminalChanged = 1;
            echoOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    // One byte at a time: nothing past this line is taken from standard input, so the next
    // question (or another program sharing the input) gets the lines that follow.
    std::string line;
    bool ended = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = true;
            break;
        }
        if (c == '\n') break;
        line += c;
    }
    if (echoOff) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        terminalChanged = 0;
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
        std::signal(SIGTSTP, SIG_DFL);
    }
    // A last line without its line end still counts; nothing at all does not.
    if (ended && line.empty()) return std::nullopt;
    // A line typed on a terminal that sends CR LF (a serial line, some Windows pipes).
    if (!line.empty() && line.back() == '\r' && interactive_) line.pop_back();
    return QString::fromStdString(line);
}

}  // namespace cli
