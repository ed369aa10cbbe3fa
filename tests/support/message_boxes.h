// SPDX-License-Identifier: GPL-3.0-or-later
// Answers the program's real message boxes in tests and records what they said.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace testsupport {

struct SeenBox {
    QString text;
    QString caption;
    bool hasCancel = false;
};

class MessageBoxes : public QObject {
    Q_OBJECT
public:
    MessageBoxes();
    ~MessageBoxes() override;

    // Answers to give, in order (0 = OK, 1 = Cancel). When none is queued, OK is pressed.
    void queue(int answer) { answers_.append(answer); }
    void queue(std::initializer_list<int> answers) { for (int a : answers) answers_.append(a); }

    const QList<SeenBox>& seen() const { return seen_; }
    QStringList texts() const;
    void clear() { seen_.clear(); answers_.clear(); }

private:
    void poll();
    QTimer timer_;
    QList<int> answers_;
    QList<SeenBox> seen_;
};

}  // namespace testsupport
