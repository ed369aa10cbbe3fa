// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up to the login window shown: the whole program start in a fresh process, and the login
// window's creation alone inside a running program. On an X display (Xvfb with a window manager,
// bench/startup-under-x) also what a user sees, through bench/xwatch: the built program's login
// window mapped and painted beside a bare Qt window started the same way, runs interleaved; the
// sign-in from Enter to the main window painted over 10,000 entries; the main window's
// wake-ups while it is left alone; and adding an entry to 10,000, from the click on the add
// panel's "添加" to the main window repainted.

// GCC 12 takes "text" + std::to_string(n) for an overlapping copy (its bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "app/startup.h"
#include "signin/login_window.h"
#include "store/backup.h"
#include "store/statements.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>
#include <cstring>
#include <string>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string selfPath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// A program directory with a store holding one user, and that user as the last user.
QString makeProgramDir(QTemporaryDir& dir)
{
    const std::string exe = selfPath();
    const std::string maker = exe.substr(0, exe.rfind('/')) + "/../make-store";
    const std::string store = store::storePath(dir.path().toStdString());
    const std::string cmd = "'" + maker + "' '" + store + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    store::Connection c;
    c.open(store, store::kDatabasePassword);
    c.execute(store::sql::userInsert("张三", "1234", "1234"));
    c.execute(store::sql::entryTableCreate("张三"));
    c.close();
    signin::writeLastUser(dir.path(), QStringLiteral("张三"));
    return dir.path();
}

void waitShown(QWidget& w)
{
    w.show();
    while (!w.windowHandle() || !w.windowHandle()->isExposed()) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The child: the program's start-up steps over the given directory, then "shown <ns>" once the
// login window is on the screen.
int child(int argc, char** argv, const char* programDir)
{
    app::keepFreedMemory();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    app::setupFonts();
    app::installStoreHandlers();
    app::applyProgramSkin(QString::fromUtf8(programDir));
    signin::LoginWindow login(QString::fromUtf8(programDir));
    waitShown(login);
    std::printf("shown\n");
    std::fflush(stdout);
    return 0;
}

// From spawning the process to its login window shown: dynamic loading, Qt, fonts, the skin,
// the first keyed open of the store (with its key derivation) and the last-user file.
void BM_ProcessStartToLoginWindow(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString programDir = makeProgramDir(dir);
    const std::string exe = selfPath();
    const std::string dirArg = programDir.toStdString();
    double childCpu = 0;
    int runs = 0;
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* args[] = {const_cast<char*>(exe.c_str()), const_cast<char*>("--child"),
                        const_cast<char*>(dirArg.c_str()), nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, args, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char buf[64] = {};
        const ssize_t n = rc == 0 ? read(out[0], buf, sizeof buf - 1) : -1;
        const auto shown = std::chrono::steady_clock::now();
        close(out[0]);
        int status = 0;
        struct rusage usage {};
        if (rc == 0) wait4(pid, &status, 0, &usage);
        // The child's CPU up to its exit, which follows the first paint at once.
        childCpu += usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3
                    + usage.ru_stime.tv_usec / 1e3;
        ++runs;
        if (n <= 0 || std::strncmp(buf, "shown", 5) != 0) {
            state.SkipWithError("the child did not show its login window");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    }
    if (runs > 0) state.counters["child_cpu_ms"] = childCpu / runs;
}
BENCHMARK(BM_ProcessStartToLoginWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Inside a running program (key already derived, skin applied): the creation steps and the
// first paint of the login window.
void BM_LoginWindowCreatedAndShown(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString programDir = makeProgramDir(dir);
    app::applyProgramSkin(programDir);
    for (auto _ : state) {
        signin::LoginWindow login(programDir);
        waitShown(login);
        benchmark::DoNotOptimize(login.用户名_编辑框->text());
    }
}
BENCHMARK(BM_LoginWindowCreatedAndShown)->Unit(benchmark::kMillisecond);

// --- On a real X server ---

std::string buildDir()
{
    const std::string exe = selfPath();
    const std::string benchDir = exe.substr(0, exe.rfind('/'));
    return benchDir.substr(0, benchDir.rfind('/'));
}

// A copy of the program in a directory of its own, with user 张三 (password 1234) holding
// `entries` entries and remembered as the last user.
struct ProgramCopy {
    QTemporaryDir dir;
    bool ok = false;
    explicit ProgramCopy(int entries, QString built = {})
    {
        const QString program = dir.path() + QStringLiteral("/vorbel");
        const std::string store = store::storePath(dir.path().toStdString());
        // BENCH_PROGRAM: another build of the program to measure (an older one, for comparison).
        if (built.isEmpty())
            built = qEnvironmentVariableIsSet("BENCH_PROGRAM") ? qEnvironmentVariable("BENCH_PROGRAM")
                                                               : QString::fromStdString(buildDir() + "/vorbel");
        if (!QFile::copy(built, program)) return;
        if (QProcess::execute(QString::fromStdString(buildDir() + "/make-store"), {QString::fromStdString(store)}) != 0) return;
        store::Connection c;
        if (!c.open(store, store::kDatabasePassword) || !c.begin()) return;
        c.execute(store::sql::userInsert("张三", "1234", "1234"));
        c.execute(store::sql::entryTableCreate("张三"));
        for (int i = 1; i <= entries; ++i) {
            const std::string n = std::to_string(i);
            c.execute(store::sql::entryInsert("张三", n, "user" + n + "@example.org", "pässwörd-" + n, "备注 " + n + " 某网站的账号"));
        }
        ok = c.commit();
        c.close();
        signin::writeLastUser(dir.path(), QStringLiteral("张三"));
    }
    std::string program() const { return (dir.path() + QStringLiteral("/vorbel")).toStdString(); }
};

// One run under xwatch: its figures by name (a list "a,b,.." gives each of its values), empty
// when it failed.
std::map<std::string, std::vector<double>> watchAll(const std::vector<std::string>& options, const std::string& program,
                                                    const std::vector<std::string>& args = {})
{
    std::string cmd = "'" + buildDir() + "/bench/xwatch'";
    for (const std::string& o : options) cmd += " '" + o + "'";
    cmd += " -- '" + program + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    std::map<std::string, std::vector<double>> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char line[8192] = {};
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    if (pclose(p) != 0 || !got) return {};
    for (char* tok = std::strtok(line, " \n"); tok; tok = std::strtok(nullptr, " \n")) {
        if (char* eq = std::strchr(tok, '=')) {
            *eq = 0;
            std::vector<double>& values = out[tok];
            for (char* v = eq + 1; *v; ++v) {
                values.push_back(std::atof(v));
                v = std::strchr(v, ',');
                if (!v) break;
            }
        }
    }
    return out;
}

// The same, each figure's first value.
std::map<std::string, double> watch(const std::vector<std::string>& options, const std::string& program,
                                    const std::vector<std::string>& args = {})
{
    std::map<std::string, double> out;
    for (const auto& [name, values] : watchAll(options, program, args))
        if (!values.empty()) out[name] = values.front();
    return out;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Exec to the login window mapped and painted, beside a bare Qt window (one label, the same
// libraries as this benchmark) exec'd the same way; the two alternate run by run.
void BM_X_LoginWindowBesideBareQt(benchmark::State& state)
{
    ProgramCopy copy(0);
    if (!copy.ok) {
        state.SkipWithError("cannot make the program's directory");
        return;
    }
    // BENCH_PROGRAM_OTHER: a second build (an older one) measured in the same turns.
    std::unique_ptr<ProgramCopy> other;
    if (qEnvironmentVariableIsSet("BENCH_PROGRAM_OTHER")) {
        other = std::make_unique<ProgramCopy>(0, qEnvironmentVariable("BENCH_PROGRAM_OTHER"));
        watch({}, other->program());
    }
    std::map<std::string, std::vector<double>> figures;
    int failed = 0;
    watch({}, copy.program());  // writes the skin library beside the copy, as a first start does
    const auto take = [&](const std::string& name, const std::map<std::string, double>& run) {
        if (run.empty()) {
            ++failed;  // a window that never showed within 20 s; counted, not averaged in
            return;
        }
        figures[name + "_mapped_ms"].push_back(run.at("mapped_ms"));
        figures[name + "_painted_ms"].push_back(run.at("painted_ms"));
    };
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            take("login", watch({}, copy.program()));
            take("bare", watch({}, selfPath(), {"--bare"}));
            take("bare_cjk", watch({}, selfPath(), {"--bare-cjk"}));
            if (other) take("other", watch({}, other->program()));
        }
    }
    for (const auto& [name, values] : figures)
        state.counters[name] = median(values);
    state.counters["mapped_ratio"] = median(figures["login_mapped_ms"]) / median(figures["bare_mapped_ms"]);
    state.counters["cjk_mapped_ratio"] = median(figures["login_mapped_ms"]) / median(figures["bare_cjk_mapped_ms"]);
    if (other)
        state.counters["other_mapped_ratio"] = median(figures["other_mapped_ms"]) / median(figures["bare_mapped_ms"]);
    state.counters["failed_runs"] = failed;
}

// Enter in the login window to the main window mapped and painted with 10,000 entries, then the
// main window's voluntary context switches per second over 10 s left alone; beside the bare Qt
// window's start-up in the same run. Every second sign-in has the copy of the day to make (the
// backups folder removed before it; the program is left 1 s afterwards to make it): the
// painted figure of those beside the others shows the copy holds nothing up.
void BM_X_SignInAndIdleBesideBareQt(benchmark::State& state)
{
    ProgramCopy copy(10000);
    if (!copy.ok) {
        state.SkipWithError("cannot make the program's directory");
        return;
    }
    watch({}, copy.program());
    const std::string storeFile = store::storePath(copy.dir.path().toStdString());
    const QString backups = QString::fromStdString(store::backup::folderOf(storeFile));
    std::vector<double> enterMapped, enterPainted, idle, bareMapped, barePainted, paintedDue, paintedMade;
    int failed = 0, copiesMade = 0;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            const bool due = i % 2 == 1;
            const QString today = QString::fromStdString(store::backup::datedPath(storeFile, std::time(nullptr)));
            if (due)
                QDir(backups).removeRecursively();
            else if (!QFile::exists(today))
                store::backup::backUpToday(storeFile);
            const auto program = watch({"--type", "1234", "--idle", i == 0 ? "10" : due ? "1" : "0"}, copy.program());
            const auto bare = watch({}, selfPath(), {"--bare"});
            if (program.empty() || bare.empty()) {
                ++failed;  // a window that never showed within 20 s; counted, not averaged in
                continue;
            }
            enterMapped.push_back(program.at("enter_mapped_ms"));
            enterPainted.push_back(program.at("enter_painted_ms"));
            (due ? paintedDue : paintedMade).push_back(program.at("enter_painted_ms"));
            if (due && QFile::exists(today))
                ++copiesMade;
            if (program.count("idle_wakeups_per_s")) idle.push_back(program.at("idle_wakeups_per_s"));
            bareMapped.push_back(bare.at("mapped_ms"));
            barePainted.push_back(bare.at("painted_ms"));
        }
    }
    state.counters["enter_mapped_ms"] = median(enterMapped);
    state.counters["enter_painted_ms"] = median(enterPainted);
    state.counters["idle_wakeups_per_s"] = median(idle);
    state.counters["bare_mapped_ms"] = median(bareMapped);
    state.counters["bare_painted_ms"] = median(barePainted);
    state.counters["enter_painted_copy_due_ms"] = median(paintedDue);
    state.counters["enter_painted_copy_made_ms"] = median(paintedMade);
    state.counters["copies_made"] = copiesMade;
    state.counters["failed_runs"] = failed;
}

// Adding one entry to 10,000 as a user does it, through the X server: each turn starts the
// program on a fresh copy of the 10,000-entry store, signs in and adds `kAdds` entries through
// the main window (xwatch --add). Figures from the click on the panel's "添加" (its release) to
// the first repaint of the main window and to the last one before it stays still for 50 ms; and
// from the click on the side button "添加" to the panel's first paint; and, apart, the first add
// of each start, the one right after the sign-in. Each turn's store must
// hold exactly kAdds more entries afterwards, so a click that missed cannot pass for an add.
void BM_X_AddEntryTo10000(benchmark::State& state)
{
    constexpr int kAdds = 7;
    ProgramCopy copy(10000);
    const QString storeFile = QString::fromStdString(store::storePath(copy.dir.path().toStdString()));
    const QString pristine = storeFile + QStringLiteral(".10000");
    if (!copy.ok || !QFile::copy(storeFile, pristine)) {
        state.SkipWithError("cannot make the program's directory");
        return;
    }
    watch({}, copy.program());
    const auto rows = [&] {
        store::Connection c;
        if (!c.open(storeFile.toStdString(), store::kDatabasePassword)) return -1;
        return static_cast<int>(c.query(store::sql::entryListing("张三")).rowCount());
    };
    std::map<std::string, std::vector<double>> figures;
    int failed = 0;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            QFile::remove(storeFile);
            if (!QFile::copy(pristine, storeFile)) {
                state.SkipWithError("cannot restore the store");
                return;
            }
            const auto run = watchAll({"--type", "1234", "--add", std::to_string(kAdds)}, copy.program());
            const int stored = rows();
            if (run.empty() || stored != 10000 + kAdds) {
                std::fprintf(stderr, "turn %d: %s, %d entries stored\n", i, run.empty() ? "failed" : "done", stored);
                ++failed;  // counted, not averaged in
                continue;
            }
            for (const char* name : {"add_first", "add_list", "add_settled", "add_open"}) {
                const auto& values = run.at(std::string(name) + "_all");
                figures[name].insert(figures[name].end(), values.begin(), values.end());
            }
            // The first add after the sign-in is the one a user who signs in to add an entry waits for.
            figures["add_settled_first_of_start"].push_back(run.at("add_settled_all").front());
        }
    }
    for (const auto& [name, values] : figures) {
        state.counters[name + "_ms"] = median(values);
        state.counters[name + "_max_ms"] = *std::max_element(values.begin(), values.end());
    }
    state.counters["adds"] = figures["add_first"].size();
    state.counters["failed_runs"] = failed;
}

// The bare Qt window: one label, shown, and the event loop. With cjk, the label shows the login
// window's Chinese texts in the program's two faces: what Chinese text alone costs a first frame.
int bare(int argc, char** argv, bool cjk)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Qt"));
    if (cjk) {
        app::setupFonts();
        label.setText(QStringLiteral("<p style='font-family:楷体; font-size:12pt'>用户名：口　令：</p>"
                                     "<p>Vorbel账号管家 把每一个口令安心收好 登陆 新建 管理用户</p>"));
    }
    label.resize(313, 229);
    label.show();
    return app.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--bare") == 0) return bare(argc, argv, false);
    if (argc == 2 && std::strcmp(argv[1], "--bare-cjk") == 0) return bare(argc, argv, true);
    const bool x = !qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!x)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(argc, argv, argv[2]);
    if (x) {
        // Runs alternate inside: the count is the number of pairs.
        benchmark::RegisterBenchmark("BM_X_LoginWindowBesideBareQt", BM_X_LoginWindowBesideBareQt)
            ->Arg(21)->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_X_SignInAndIdleBesideBareQt", BM_X_SignInAndIdleBesideBareQt)
            ->Arg(11)->Iterations(1)->Unit(benchmark::kMillisecond);
        // The count is the number of program starts, each adding several entries.
        benchmark::RegisterBenchmark("BM_X_AddEntryTo10000", BM_X_AddEntryTo10000)
            ->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    QApplication app(argc, argv);
    app::setupFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
