// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/clipboard/clipboard_holder.h"

#include <QClipboard>
#include <QMimeData>

namespace cli {

// The single-shot timer ends a hold through release; the clipboard's change signal lets another
// program's copy end it early.
ClipboardHolder::ClipboardHolder(QClipboard* clipboard, QObject* parent) : QObject(parent), clipboard_(clipboard)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ClipboardHolder::release);
    connect(clipboard_, &QClipboard::dataChanged, this, &ClipboardHolder::clipboardChanged);
}

// settingNow_ is raised around the write so that the change signal it may raise is not taken for
// another copy; a keep of zero starts no timer.
void ClipboardHolder::hold(const QString& text, bool secret, std::chrono::milliseconds keep)
{
    auto* data = new QMimeData;
    data->setText(text);
    if (secret) data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    text_ = text;
    holding_ = true;
    settingNow_ = true;
    clipboard_->setMimeData(data);
    settingNow_ = false;
    if (keep.count() > 0) timer_.start(keep);
}

void ClipboardHolder::release()
{
    // A second call, from the timer and an interrupt both, does nothing once the hold has ended.
    if (!holding_) return;
    // The clipboard is emptied only while it still shows the held text; a newer copy by someone
    // else is left in place and finished reports false.
    const bool cleared = stillHolds();
    if (cleared) {
        // Our own clearing is not another program's copy.
        settingNow_ = true;
        clipboard_->clear();
        settingNow_ = false;
    }
    finish(cleared);
}

bool ClipboardHolder::stillHolds() const
{
    const QMimeData* data = clipboard_->mimeData();
    return data != nullptr && data->hasText() && data->text() == text_;
}

void ClipboardHolder::clipboardChanged()
{
    // A change that leaves the held text in place does not end the hold.
    if (!holding_ || settingNow_ || stillHolds()) return;
    finish(false);
}

void ClipboardHolder::finish(bool cleared)
{
    // holding_ is cleared before finished is emitted, so a handler that calls release again
    // returns at once.
    holding_ = false;
    timer_.stop();
    text_.fill(QChar(0));
    text_.clear();
    emit finished(cleared);
}

}  // namespace cli
