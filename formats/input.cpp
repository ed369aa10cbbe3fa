// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/input.h"

#include <QCoreApplication>

#include <cstring>

namespace formats {

namespace {

// kHead is the most that head() reads for format detection; kPiece is the size of each later read
// from the device.
constexpr qint64 kHead = 64 * 1024;
constexpr qint64 kPiece = 256 * 1024;

} // namespace

// A sequential device cannot seek back, so it is never read ahead, whatever was asked. The Input
// opens itself read-only so that readers can read it as a QIODevice.
Input::Input(QIODevice& raw, qint64 largest, bool rereadable)
    : raw_(raw), largest_(largest), rereadable_(rereadable && !raw.isSequential())
{
    open(QIODevice::ReadOnly);
}

// Read once and then cached; a stream that ends inside the head sets rawEnded_, so no later read
// is tried.
const QByteArray& Input::head()
{
    if (headRead_)
        return head_;
    headRead_ = true;
    // A pipe gives what it has: read on until the head is full or the stream ends.
    while (head_.size() < kHead) {
        const QByteArray piece = raw_.read(kHead - head_.size());
        if (piece.isEmpty()) {
            rawEnded_ = true;
            break;
        }
        head_ += piece;
    }
    return head_;
}

// The first piece is the head from skip_ on, the count of head bytes that sniff.choose leaves out.
// taken_ counts every byte read, skipped ones included, and passing the bound stops all reading
// with an error.
QByteArray Input::nextPiece()
{
    head();
    QByteArray piece;
    if (!headGiven_) {
        headGiven_ = true;
        piece = head_.sliced(skip_);
        taken_ = head_.size();
    } else if (!rawEnded_) {
        piece = raw_.read(kPiece);
        rawEnded_ = piece.isEmpty();
        taken_ += piece.size();
    }
    if (taken_ > largest_) {
        tooLarge = true;
        error = QCoreApplication::translate("formats", "the file is larger than %1 MB").arg(largest_ >> 20);
        rawEnded_ = true;
        return {};
    }
    return piece;
}

void Input::startRaw()
{
    head();
    rawMode_ = true;
}

// A rereadable file is checked against the bound by its size and then read whole for Sniff. It is
// then sought back to just past the head, because nextPiece hands out the head itself first. A
// pipe is judged from its head alone.
void Input::start(std::optional<Encoding> asked)
{
    head();
    Sniff sniff;
    if (rereadable_) {
        // Read once ahead: whether the whole file is UTF-8 (else GB18030) is known before any of
        // it is used. The bound holds here too.
        if (raw_.size() > largest_) {
            tooLarge = true;
            error = QCoreApplication::translate("formats", "the file is larger than %1 MB").arg(largest_ >> 20);
            finished_ = true;
            return;
        }
        sniff.feed(head_, false);
        for (;;) {
            const QByteArray piece = raw_.read(kPiece);
            if (piece.isEmpty())
                break;
            sniff.feed(piece, false);
        }
        sniff.feed({}, true);
        raw_.seek(head_.size());
    } else {
        sniff.feed(head_, rawEnded_);
    }
    encoding_ = sniff.choose(head_, asked, &skip_);
    decoder_.emplace(encoding_, asked.has_value(), sniff);
}

// An empty piece marks the end, and the decoder is told so that it can finish. A decoding failure
// copies its error and line and drops all output, because the text is then not to be used.
bool Input::pull()
{
    if (finished_)
        return false;
    const QByteArray piece = nextPiece();
    const bool last = piece.isEmpty();
    if (!error.isEmpty()) {
        finished_ = true;
        return false;
    }
    if (outAt_ > 0) {
        out_.remove(0, outAt_);
        outAt_ = 0;
    }
    if (rawMode_ || !decoder_) {
        out_ += piece;
    } else if (!decoder_->feed(piece, last, out_)) {
        error = decoder_->error();
        line = decoder_->line();
        encodingUnknown = decoder_->encodingUnknown();
        out_.clear();
        finished_ = true;
        return false;
    }
    if (last)
        finished_ = true;
    return true;
}

// Pulls until 64 KiB of output is waiting or the input ends; outAt_ stays where it is, so the next
// read still gives these bytes.
QByteArray Input::peekStart()
{
    while (out_.size() - outAt_ < kHead && pull()) {
    }
    return out_.sliced(outAt_);
}

// Pulls only when nothing is waiting, and returns 0 once the input is finished and drained.
qint64 Input::readData(char* data, qint64 maxSize)
{
    while (out_.size() - outAt_ == 0 && pull()) {
    }
    const qint64 n = std::min<qint64>(maxSize, out_.size() - outAt_);
    if (n > 0) {
        std::memcpy(data, out_.constData() + outAt_, size_t(n));
        outAt_ += n;
    }
    return n;
}

qint64 Input::bytesAvailable() const
{
    return out_.size() - outAt_ + QIODevice::bytesAvailable();
}

bool Input::atEnd() const
{
    return finished_ && out_.size() == outAt_ && QIODevice::bytesAvailable() == 0;
}

} // namespace formats
