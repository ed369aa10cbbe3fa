// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/console.h"

#include "cli/command.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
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

// Every signal whose default action ends the program and that a user or a parent may send while
// a password is typed.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

// 0 when all was written, else the errno of the failed write.
int writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

Console::Console() : interactive_(::isatty(STDIN_FILENO) == 1)
{
    // A closed reader is a failed write like any other: told, with its status, rather than the
    // program ending silently halfway through (after an entry is stored, before it is shown).
    std::signal(SIGPIPE, SIG_IGN);
}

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
    if (const int e = writeAll(STDERR_FILENO, bytes.data(), bytes.size()); e != 0 && errFailure_ == 0) errFailure_ = e;
}

bool Console::flush()
{
    if (!outBuffer_.empty()) {
        // After one failure the rest is dropped: a later part must not follow a hole.
        if (outFailure_ == 0) outFailure_ = writeAll(STDOUT_FILENO, outBuffer_.data(), outBuffer_.size());
        wroteOut_ = true;
        outBuffer_.clear();
    }
    return outFailure_ == 0;
}

int Console::finish(int status)
{
    flush();
    // A file on a full disk (or a network folder) may take the bytes and fail only when they are
    // kept; a pipe or a terminal has nothing to keep and says so (EINVAL), which is no failure.
    if (outFailure_ == 0 && wroteOut_ && ::fsync(STDOUT_FILENO) != 0
        && (errno == ENOSPC || errno == EIO || errno == EDQUOT))
        outFailure_ = errno;
    if (outFailure_ != 0) {
        err(QCoreApplication::translate("Console", "Cannot write to standard output: %1")
                .arg(QString::fromLocal8Bit(std::strerror(outFailure_))));
        return status == kBadInput ? kBadInput : kStoreTrouble;
    }
    if (errFailure_ != 0) return status == kBadInput ? kBadInput : kStoreTrouble;
    return status;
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
            for (const int s : kEndingSignals) std::signal(s, restoreTerminalAndDie);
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
        for (const int s : kEndingSignals) std::signal(s, s == SIGPIPE ? SIG_IGN : SIG_DFL);
        std::signal(SIGTSTP, SIG_DFL);
    }
    // A last line without its line end still counts; nothing at all does not.
    if (ended && line.empty()) return std::nullopt;
    // CR LF from a Windows editor, a here-document saved there or a serial terminal: the CR is
    // never part of a password or a name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

}  // namespace cli
