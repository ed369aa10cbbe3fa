// SPDX-License-Identifier: GPL-3.0-or-later
// clip: puts one text on the clipboard and takes it off again after a while, unless something
// else has been copied meanwhile.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class QClipboard;

namespace cli {

class ClipboardHolder : public QObject {
    Q_OBJECT
public:
    explicit ClipboardHolder(QClipboard* clipboard, QObject* parent = nullptr);

    // A secret is marked for the desktop's clipboard history (x-kde-passwordManagerHint: secret),
    // which then keeps no copy. keep 0: the text stays until something else is copied.
    void hold(const QString& text, bool secret, std::chrono::milliseconds keep);
    // Empties the clipboard now if it still holds the text, and ends (an interrupt, say).
    void release();

    bool holding() const { return holding_; }

signals:
    // The text is no longer served: cleared here (true), or replaced by another copy (false).
    void finished(bool cleared);

private:
    void clipboardChanged();
    bool stillHolds() const;
    void finish(bool cleared);

    QClipboard* clipboard_;
    QTimer timer_;
    QString text_;
    bool holding_ = false;
    bool settingNow_ = false;
};

}  // namespace cli
