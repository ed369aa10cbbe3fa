// SPDX-License-Identifier: GPL-3.0-or-later
// A file, a pipe or standard input as the readers take it: a piece at a time, never held whole,
// decoded into UTF-8 as text.h says (or passed on as it is, for XML, which names its own
// encoding), and no more of it than a bound.
#pragma once

#include "formats/text.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

namespace formats {

class Input : public QIODevice {
public:
    // `raw` open for reading, at its start. A file that can be read twice (`rereadable`, and not
    // sequential) is read once ahead for the choice of its encoding; a pipe's, or standard
    // input's, is told from its start.
    Input(QIODevice& raw, qint64 largest, bool rereadable = true);

    // The file's first bytes as they are (up to 64 KiB), for telling its format.
    const QByteArray& head();
    // From now on hands out the text in the encoding asked or told; or, with startRaw, the bytes
    // as they are. One of the two, once, before the first read.
    void start(std::optional<Encoding> asked);
    void startRaw();
    // The start of what a read will give (up to 64 KiB and more), without taking it.
    QByteArray peekStart();

    Encoding encoding() const { return encoding_; }
    qint64 bytesRead() const { return taken_; }
    bool ended() const { return finished_; } // the whole file has been read (or an error stopped it)

    // Why the reading stopped before the end; empty while every byte read was fine. Whatever was
    // read from the file is then to be dropped.
    QString error;
    int line = 0;
    bool encodingUnknown = false; // naming the encoding would read it
    bool tooLarge = false;        // the file goes on past the bound

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray nextPiece();
    bool pull();

    QIODevice& raw_;
    qint64 largest_;
    bool rereadable_;
    QByteArray head_;
    bool headRead_ = false, headGiven_ = false, rawEnded_ = false;
    qint64 taken_ = 0;
    std::optional<Decoder> decoder_;
    bool rawMode_ = false;
    Encoding encoding_ = Encoding::Utf8;
    qsizetype skip_ = 0;
    QByteArray out_;
    qsizetype outAt_ = 0;
    bool finished_ = false;
};

} // namespace formats
