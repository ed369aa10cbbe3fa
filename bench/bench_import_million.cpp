// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli import of a 1,000,000-entry file of each format into an empty book, each run as the
// whole process, as a user runs it (goals: peak memory under 400 MB for every format, and the
// generic CSV under 15 s). Wall time, the child's CPU time and the child's own peak resident size
// (from wait4, so each format's peak is its own). The file and the book are made before the
// timing starts. VORBEL_CLI names another vorbel-cli to measure (an older build, for a before).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The number of rows in every generated file, since file() loops from 1 to kEntries.
constexpr int kEntries = 1000000;
// The build directory, fixed at compile time. make-store is always taken from here, and the
// command-line tool is too unless cli() finds another.
const QByteArray kBuild = QByteArray(VORBEL_BUILD_DIR);

// Uses VORBEL_CLI when it is set and not empty. An unset or empty value falls back to the build's
// own tool.
QByteArray cli()
{
    const char* other = std::getenv("VORBEL_CLI");
    return other && *other ? QByteArray(other) : kBuild + "/vorbel-cli";
}

// The outcome of one child run. status stays -1 when the pipe cannot be made or the child does not
// exit normally. Times are in seconds, and peakKb is ru_maxrss as wait4 reports it.
struct Child {
    int status = -1;
    double wallS = 0, cpuS = 0;
    long peakKb = 0;
};

// Runs the program with `input` on its standard input and its output thrown away.
Child run(const QByteArray& program, const std::vector<QByteArray>& args, const QByteArray& input)
{
    Child c;
    int in[2];
    if (pipe(in) != 0)
        return c;
    // The clock starts before the fork, so the wall time includes creating and starting the
    // process, as a user would wait for it.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    // Child: standard input comes from the pipe. Both pipe ends are closed afterwards, so the
    // child holds no write end and sees end of file once the parent closes its own. Output and
    // errors go to /dev/null.
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        close(in[0]);
        close(in[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // argv[0] is the program path itself. The const_cast only meets execv's signature, and the
        // strings are not written to.
        std::vector<char*> argv{const_cast<char*>(program.constData())};
        for (const QByteArray& a : args)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        execv(program.constData(), argv.data());
        // Reached only if execv failed. _exit leaves without running the exit handlers or flushing
        // the stdio buffers copied from the parent.
        _exit(127);
    }
    close(in[0]);
    // The input is a password line or two, written in one call before the child is waited for.
    if (write(in[1], input.constData(), size_t(input.size())) < 0) {
    }
    // Closing the write end ends the child's input after the given lines.
    close(in[1]);
    rusage u{};
    int status = 0;
    // wait4 reports the resource use of this one child alone, unlike RUSAGE_CHILDREN, so each
    // format's CPU time and peak resident size are its own.
    wait4(pid, &status, 0, &u);
    c.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    c.cpuS = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    c.peakKb = u.ru_maxrss;
    // A child killed by a signal gets status -1, and the caller treats that as a failure.
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return c;
}

// The i-th entry's texts, alike in every format: a mail address, a password and a site.
QByteArray user(int i) { return "account" + QByteArray::number(i) + "@example.org"; }
// The password ends in non-ASCII text, so every reader must carry multi-byte UTF-8 through in that
// field.
QByteArray password(int i) { return "pw-" + QByteArray::number(i * 7919) + "-密码"; }
QByteArray site(int i) { return "https://site" + QByteArray::number(i) + ".example.org/"; }
// The title is non-ASCII too. Depending on the format it serves as the entry's name or begins its
// note.
QByteArray title(int i) { return "网站 " + QByteArray::number(i); }

using Row = std::function<QByteArray(int)>;

// Builds the whole file in memory: head, then kEntries rows, then tail. The separator goes only
// between rows (i > 1), so a JSON list gets no comma after its last item.
QByteArray file(const QByteArray& head, const Row& row, const QByteArray& separator, const QByteArray& tail)
{
    QByteArray out = head;
    for (int i = 1; i <= kEntries; ++i) {
        if (i > 1)
            out += separator;
        out += row(i);
    }
    return out + tail;
}

// Wraps a text in double quotes without doubling any quote inside it. None of the texts passed
// here contain one.
QByteArray quoted(const QByteArray& s) { return '"' + s + '"'; }

// Returns the whole file for a format name. Any name not matched below, "json" among them, falls
// through to the program's own JSON.
QByteArray make(const std::string& format)
{
    // Each row holds the number, then the quoted user, password and note, and ends in CRLF. The
    // note puts the title and the site in one quoted field around a line break.
    if (format == "csv")
        return file("\xEF\xBB\xBF编号,用户名,口令,备注\r\n", [](int i) {
            return QByteArray::number(i) + ',' + quoted(user(i)) + ',' + quoted(password(i)) + ','
                   + quoted(title(i) + "\n" + site(i)) + "\r\n";
        }, {}, {});
    if (format == "keepassxc-csv")
        return file("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\",\"Last Modified\",\"Created\"\n",
                    [](int i) {
                        return "\"Root\"," + quoted(title(i)) + ',' + quoted(user(i)) + ',' + quoted(password(i)) + ','
                               + quoted(site(i)) + ",\"\",\"\",\"0\",\"2024-01-01T00:00:00Z\",\"2024-01-01T00:00:00Z\"\n";
                    }, {}, {});
    // Each entry's UUID is the Base64 of its number's decimal text, so the UUIDs differ from entry
    // to entry.
    if (format == "keepass-xml")
        return file("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeePassFile>\n<Meta><Generator>bench</Generator></Meta>\n"
                    "<Root>\n<Group>\n<UUID>AAAAAAAAAAAAAAAAAAAAAA==</UUID>\n<Name>Root</Name>\n",
                    [](int i) {
                        return "<Entry>\n<UUID>" + QByteArray::number(i).toBase64() + "</UUID>\n"
                               "<Times><LastModificationTime>2024-01-01T00:00:00Z</LastModificationTime></Times>\n"
                               "<String><Key>Title</Key><Value>" + title(i) + "</Value></String>\n"
                               "<String><Key>UserName</Key><Value>" + user(i) + "</Value></String>\n"
                               "<String><Key>Password</Key><Value>" + password(i) + "</Value></String>\n"
                               "<String><Key>URL</Key><Value>" + site(i) + "</Value></String>\n"
                               "<String><Key>Notes</Key><Value/></String>\n</Entry>\n";
                    }, {}, "</Group>\n</Root>\n</KeePassFile>\n");
    // The items are joined by file()'s ",\n" separator, and the tail closes the array and the
    // object.
    if (format == "bitwarden-json")
        return file("{\n  \"encrypted\": false,\n  \"folders\": [],\n  \"items\": [\n", [](int i) {
            return "    {\n      \"id\": \"" + QByteArray::number(i) + "\",\n      \"type\": 1,\n      \"name\": \"" + title(i)
                   + "\",\n      \"notes\": null,\n      \"login\": {\n        \"username\": \"" + user(i)
                   + "\",\n        \"password\": \"" + password(i) + "\",\n        \"uris\": [{\"uri\": \"" + site(i)
                   + "\"}]\n      }\n    }";
        }, ",\n", "\n  ]\n}\n");
    // The fields are unquoted. The trailing comma leaves the last field of each row empty.
    if (format == "bitwarden-csv")
        return file("folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp\n",
                    [](int i) { return ",,login," + title(i) + ",,,0," + site(i) + ',' + user(i) + ',' + password(i) + ",\n"; },
                    {}, {});
    if (format == "chrome-csv")
        return file("name,url,username,password,note\n",
                    [](int i) { return "site" + QByteArray::number(i) + ".example.org," + site(i) + ',' + user(i) + ',' + password(i) + ",\n"; },
                    {}, {});
    if (format == "firefox-csv")
        return file("\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\",\"timeCreated\",\"timeLastUsed\",\"timePasswordChanged\"\n",
                    [](int i) {
                        return quoted(site(i)) + ',' + quoted(user(i)) + ',' + quoted(password(i)) + ",,\"\",\"{" + QByteArray::number(i)
                               + "}\",\"1700000000000\",\"1700000000000\",\"1700000000000\"\n";
                    }, {}, {});
    // this program's own JSON
    return file("[\n", [](int i) {
        // "\\n" writes an escaped line break into the JSON note string, between the title and the
        // site.
        return "    {\n        \"account\": \"" + user(i) + "\",\n        \"id\": " + QByteArray::number(i) + ",\n        \"note\": \""
               + title(i) + "\\n" + site(i) + "\",\n        \"password\": \"" + password(i) + "\"\n    }";
    }, ",\n", "\n]\n");
}

// Writes the format's file once before the loop, so generating it is never timed. Each iteration
// then makes a fresh book with one user and imports the file into it.
void import(benchmark::State& state, const std::string& format)
{
    // Removing the temporary directory when import returns also takes the book and the file with
    // it.
    QTemporaryDir dir;
    const QByteArray store = QFile::encodeName(dir.filePath(QStringLiteral("book.mdb")));
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("million")));
    {
        QFile f(QString::fromUtf8(path));
        if (!f.open(QIODevice::WriteOnly) || f.write(make(format)) < 0) {
            state.SkipWithError("cannot write the file");
            return;
        }
        // The file's size in MiB (f.size() / 2^20), recorded beside the timings.
        state.counters["file_mb"] = double(f.size()) / (1 << 20);
    }
    Child last;
    for (auto _ : state) {
        // Removes the previous book, so make-store starts from nothing.
        QFile::remove(QString::fromUtf8(store));
        if (run(kBuild + "/make-store", {store}, {}).status != 0
            || run(cli(), {"--store", store, "useradd", "alice"}, "pw\npw\n").status != 0) {
            state.SkipWithError("cannot make the book (is the build's vorbel-cli there?)");
            return;
        }
        // The format is given with --format and not left for the tool to detect.
        last = run(cli(), {"--store", store, "import", "alice", path, "--format", QByteArray(format.c_str())}, "pw\n");
        if (last.status != 0) {
            state.SkipWithError("import failed");
            return;
        }
        // With manual time, only the import child's wall time counts. Making the book and adding
        // the user are left out.
        state.SetIterationTime(last.wallS);
    }
    // The counters come from the last run only. With Iterations(1), that is the single run.
    state.counters["child_cpu_s"] = last.cpuS;
    state.counters["peak_rss_mb"] = double(last.peakKb) / 1024;
}

}  // namespace

// Each use defines a function and registers it for one iteration, timed by hand, reported in
// seconds.
#define IMPORT(name, format)                                                                                       \
    void name(benchmark::State& state) { import(state, format); }                                                  \
    BENCHMARK(name)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1)

IMPORT(importCsv, "csv");
IMPORT(importKeepassxcCsv, "keepassxc-csv");
IMPORT(importKeepassXml, "keepass-xml");
IMPORT(importBitwardenJson, "bitwarden-json");
IMPORT(importBitwardenCsv, "bitwarden-csv");
IMPORT(importChromeCsv, "chrome-csv");
IMPORT(importFirefoxCsv, "firefox-csv");
// "json" reaches make()'s final fallback.
IMPORT(importJson, "json");

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
