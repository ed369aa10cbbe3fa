// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli import and export of 10,000 entries beside ls of the same book, each run as the whole
// process from start to exit, as a user runs it (goal: import and export under a second each).
// Wall time: the work is the child's; the benchmark's own CPU time says nothing.
#include "formats/formats.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

constexpr int kEntries = 10000;
const QString kBuild = QStringLiteral(VORBEL_BUILD_DIR);

// CPU time (user + system) of the children waited for so far, in milliseconds.
double childCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The child's CPU time per run, beside the wall time, which waits for the disk and other builds.
class ChildCpu {
public:
    explicit ChildCpu(benchmark::State& state) : state_(state), start_(childCpuMs()) {}
    ~ChildCpu()
    {
        state_.counters["child_cpu_ms"] =
            benchmark::Counter((childCpuMs() - start_) / double(state_.iterations()), benchmark::Counter::kDefaults);
    }

private:
    benchmark::State& state_;
    double start_;
};

// Runs a program of the build with its standard output thrown away; its exit status.
int run(const QString& program, const QStringList& args, const QByteArray& input = "pw\n")
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(kBuild + QLatin1Char('/') + program, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A store whose alice holds 10,000 entries (imported from `csv`) and whose carol holds none.
struct Book {
    QTemporaryDir dir;
    QString store = dir.filePath(QStringLiteral("full.mdb"));
    QString work = dir.filePath(QStringLiteral("work.mdb"));
    QString csv = dir.filePath(QStringLiteral("book.csv"));
    QString out = dir.filePath(QStringLiteral("out.csv"));

    Book()
    {
        std::vector<formats::Record> records;
        for (int i = 1; i <= kEntries; ++i)
            records.push_back({QStringLiteral("account%1@example.org").arg(i), QStringLiteral("pw-%1").arg(i),
                               QStringLiteral("网站 %1, \"备注\"\nhttps://site%1.example.org/").arg(i), QString::number(i)});
        QFile f(csv);
        bool ok = f.open(QIODevice::WriteOnly) && f.write(formats::writeOwnCsv(records)) > 0;
        f.close();
        ok = ok && run(QStringLiteral("make-store"), {store}, {}) == 0;
        for (const char* user : {"alice", "carol"})
            ok = ok && run(QStringLiteral("vorbel-cli"), {"--store", store, "useradd", user}, "pw\npw\n") == 0;
        ok = ok && run(QStringLiteral("vorbel-cli"), {"--store", store, "import", "alice", csv}) == 0;
        if (!ok) {
            std::fprintf(stderr, "bench_import_export: could not build the book (is %s/vorbel-cli built?)\n",
                         qPrintable(kBuild));
            std::exit(1);
        }
    }
};

Book& book()
{
    static Book b;
    return b;
}

void ls(benchmark::State& state)
{
    const ChildCpu cpu(state);
    for (auto _ : state)
        if (run(QStringLiteral("vorbel-cli"), {"--store", book().store, "ls", "alice"}) != 0)
            state.SkipWithError("ls failed");
}

void exportCsv(benchmark::State& state)
{
    const ChildCpu cpu(state);
    for (auto _ : state)
        if (run(QStringLiteral("vorbel-cli"), {"--store", book().store, "export", "alice", "-o", book().out, "--force"}) != 0)
            state.SkipWithError("export failed");
}

// Into the user without entries, on a fresh copy of the store each time: 10,000 added.
void importCsv(benchmark::State& state)
{
    const ChildCpu cpu(state);
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(book().work);
        QFile::copy(book().store, book().work);
        state.ResumeTiming();
        if (run(QStringLiteral("vorbel-cli"), {"--store", book().work, "import", "carol", book().csv}) != 0)
            state.SkipWithError("import failed");
    }
}

// Into the user who holds them all: 10,000 compared, none added.
void importAlreadyThere(benchmark::State& state)
{
    const ChildCpu cpu(state);
    for (auto _ : state)
        if (run(QStringLiteral("vorbel-cli"), {"--store", book().store, "import", "alice", book().csv}) != 0)
            state.SkipWithError("import failed");
}

}  // namespace

BENCHMARK(ls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(exportCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(importCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(importAlreadyThere)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    book();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
