// Start-up to the login window shown: the whole program start in a fresh process, and the login
// window's creation alone inside a running program.
#include "shell/startup.h"
#include "signin/login_window.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

#include <chrono>
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(argc, argv, argv[2]);
    QApplication app(argc, argv);
    shell::setupFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
