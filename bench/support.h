// SPDX-License-Identifier: GPL-3.0-or-later
// What several benchmarks share: a filled program directory and a main under Qt.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace benchsupport {

struct EntrySource {
    std::string number, user, password, note;
};

// A program directory beside the benchmark with one user "bench" holding `rows` as entries.
class Store {
public:
    explicit Store(const std::vector<EntrySource>& rows);
    QString dir() const { return dir_.path(); }
    QString path() const { return dir_.path() + QStringLiteral("/management.mdb"); }

private:
    QTemporaryDir dir_;
};

// Runs the registered benchmarks inside a QApplication, offscreen unless a platform is chosen,
// with the program's process-wide memory setting.
// `ready`, when given, runs once the application stands; a nonzero answer ends the run with it.
int runUnderQt(int argc, char** argv, int (*ready)() = nullptr);

}  // namespace benchsupport
