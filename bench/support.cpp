// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support.h"

#include "app/startup.h"
#include "store/statements.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>

namespace benchsupport {

Store::Store(const std::vector<EntrySource>& rows)
{
    // make-store is looked for one directory above the benchmark binary's own, and writes the new
    // store at path().
    const QString maker = QCoreApplication::applicationDirPath() + QStringLiteral("/../make-store");
    QProcess::execute(maker, {path()});
    store::Connection c;
    c.open(path().toStdString(), store::kDatabasePassword);
    c.execute(store::sql::userInsert("bench", "pw", "pw"));
    c.execute(store::sql::entryTableCreate("bench"));
    // The user row and entry table go in before this transaction; the rows all go in inside it, so
    // they share one commit.
    c.begin();
    for (const EntrySource& r : rows)
        c.execute(store::sql::entryInsert("bench", r.number, r.user, r.password, r.note));
    c.commit();
}

int runUnderQt(int argc, char** argv, int (*ready)())
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own setting, which its book's loads are measured with.
    app::keepFreedMemory();
    QApplication app(argc, argv);
    if (ready != nullptr) {
        if (const int failed = ready(); failed != 0)
            return failed;
    }
    // Benchmark flags are parsed after QApplication, which has already taken the Qt arguments it
    // recognises out of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchsupport
