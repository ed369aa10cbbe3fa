// Start-up to the login window shown: the whole program start in a fresh process, and the login
// window's creation alone inside a running program. On an X display (Xvfb with a window manager,
// bench/startup-under-x) also what a user sees, through bench/xwatch: the built program's login
// window mapped and painted beside a bare Qt window started the same way, runs interleaved; the
// sign-in from Enter to the main window painted over 10,000 entries; and the main window's
// wake-ups while it is left alone.
#include "shell/startup.h"
#include "signin/login_window.h"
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
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    shell::setupFonts();
    shell::installFatalDataTypeHandler();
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

// One run under xwatch: its figures by name, empty when it failed.
std::map<std::string, double> watch(const std::vector<std::string>& options, const std::string& program,
                                    const std::vector<std::string>& args = {})
{
    std::string cmd = "'" + buildDir() + "/bench/xwatch'";
    for (const std::string& o : options) cmd += " '" + o + "'";
    cmd += " -- '" + program + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    std::map<std::string, double> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char line[512] = {};
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    if (pclose(p) != 0 || !got) return {};
    for (char* tok = std::strtok(line, " \n"); tok; tok = std::strtok(nullptr, " \n")) {
        if (char* eq = std::strchr(tok, '=')) {
            *eq = 0;
            out[tok] = std::atof(eq + 1);
        }
    }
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
// window's start-up in the same run.
void BM_X_SignInAndIdleBesideBareQt(benchmark::State& state)
{
    ProgramCopy copy(10000);
    if (!copy.ok) {
        state.SkipWithError("cannot make the program's directory");
        return;
    }
    watch({}, copy.program());
    std::vector<double> enterMapped, enterPainted, idle, bareMapped, barePainted;
    int failed = 0;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            const auto program = watch({"--type", "1234", "--idle", i == 0 ? "10" : "0"}, copy.program());
            const auto bare = watch({}, selfPath(), {"--bare"});
            if (program.empty() || bare.empty()) {
                ++failed;  // a window that never showed within 20 s; counted, not averaged in
                continue;
            }
            enterMapped.push_back(program.at("enter_mapped_ms"));
            enterPainted.push_back(program.at("enter_painted_ms"));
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
    state.counters["failed_runs"] = failed;
}

// The bare Qt window: one label, shown, and the event loop. With cjk, the label shows the login
// window's Chinese texts in the program's two faces: what Chinese text alone costs a first frame.
int bare(int argc, char** argv, bool cjk)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Qt"));
    if (cjk) {
        shell::setupFonts();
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
    }
    QApplication app(argc, argv);
    shell::setupFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
