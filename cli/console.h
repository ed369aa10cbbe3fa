// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli's streams: the asked data on standard output, one line per failure on standard
// error, and the questions (passwords, confirmations) read from the terminal or standard input.
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace cli {

class Console {
public:
    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Written as UTF-8 as they come; out() is flushed at exit. A failed write is remembered, and
    // what follows it on standard output is dropped.
    void out(const QString& text);
    void outBytes(const std::string& bytes);
    void err(const QString& line);  // one line; the newline is added here

    // True when standard input is a terminal: questions are then shown (on standard error) and
    // secrets are typed without echo. Otherwise every question takes the next line of standard
    // input, in the order asked, and nothing is shown.
    bool interactive() const { return interactive_; }

    // The answer without its line end; nullopt when input has ended before a line (or the
    // terminal could not be read).
    std::optional<QString> askSecret(const QString& prompt);
    std::optional<QString> askLine(const QString& prompt);

    // False once anything meant for standard output could not be written.
    bool flush();
    // The final flush: the exit status `status` becomes kStoreTrouble (kBadInput stays) when
    // anything could not be written, said on standard error while that can still be written.
    int finish(int status);

private:
    std::optional<QString> readLine(const QString& prompt, bool secret);

    bool interactive_ = false;
    std::string outBuffer_;
    int outFailure_ = 0;  // errno of the first failed write to standard output
    int errFailure_ = 0;  // the same for standard error
    bool wroteOut_ = false;
};

}  // namespace cli
