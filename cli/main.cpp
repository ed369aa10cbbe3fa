// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli: the password book from a terminal.
#include "cli/command.h"
#include "cli/console.h"
#include "store/keys.h"
#include "store/location.h"
#include "store/store.h"
#include "store/undumpable.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <malloc.h>

namespace {

class Main {
    Q_DECLARE_TR_FUNCTIONS(Main)
public:
    static QString help(const std::vector<std::unique_ptr<cli::Command>>& commands)
    {
        QString text = tr("Usage: vorbel-cli [--store FILE] COMMAND [ARGUMENTS]") + QLatin1Char('\n')
                       + tr("The password book of Vorbel from a terminal. Passwords are read from the terminal "
                            "without echo, or one line each from standard input.")
                       + QStringLiteral("\n\n") + tr("Commands:") + QLatin1Char('\n');
        for (const auto& c : commands)
            text += QStringLiteral("  ") + c->name().leftJustified(10) + QLatin1Char(' ') + c->description() + QLatin1Char('\n');
        text += QLatin1Char('\n') + tr("“vorbel-cli COMMAND --help” describes a command.") + QLatin1Char('\n');
        return text;
    }
    static QString unknown(const QString& name) { return tr("Unknown command “%1”; see “vorbel-cli --help”").arg(name); }
    static QString missing() { return tr("No command given; see “vorbel-cli --help”"); }
    static QString storeWithoutFile() { return tr("--store needs a FILE"); }
    static QString wrongKind() { return tr("The store holds a value of a kind its tables never hold; nothing changed"); }
};

// The words before the command: --store FILE (or --store=FILE), --help, --version.
struct Leading {
    QString storeFile;
    bool help = false, version = false, storeWithoutFile = false;
    int commandAt = -1;  // index of the command word in argv
};

Leading readLeading(int argc, char** argv)
{
    Leading l;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--store") == 0 || std::strcmp(a, "-store") == 0) {
            if (i + 1 >= argc) {
                l.storeWithoutFile = true;
                return l;
            }
            l.storeFile = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strncmp(a, "--store=", 8) == 0) {
            l.storeFile = QString::fromLocal8Bit(a + 8);
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            l.help = true;
        } else if (std::strcmp(a, "--version") == 0) {
            l.version = true;
        } else {
            l.commandAt = i;
            return l;
        }
    }
    return l;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any password is in memory: no core file, no reading by other processes.
    store::makeUndumpable();
    // A listing builds megabytes once and the process ends: the heap grows in large steps and
    // keeps what is freed, instead of mapping, faulting in and unmapping each large block.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    const Leading leading = readLeading(argc, argv);
    // Taken as given: QCoreApplication::arguments() would drop nothing here, but the indices
    // must match argv's.
    QStringList all;
    for (int i = 0; i < argc; ++i) all << QString::fromLocal8Bit(argv[i]);
    // The store's key takes a PBKDF2 run of 64,000 rounds: it is derived in a thread of its own
    // while Qt starts and the command line is read. A guess that proves wrong (--store after the
    // command) costs nothing but that thread's work.
    std::optional<store::keys::DeriveAhead> deriving;
    if (leading.commandAt > 0 && !leading.help) {
        for (const auto& c : cli::allCommands()) {
            if (c->name() != all.at(leading.commandAt) || !c->opensStore()) continue;
            std::string path;
            for (int i = 1; i < argc; ++i) {
                if (std::strcmp(argv[i], "--store") == 0 && i + 1 < argc) path = argv[i + 1];
                if (std::strncmp(argv[i], "--store=", 8) == 0) path = argv[i] + 8;
            }
            if (path.empty()) {
                const store::Choice where = store::chooseProgramDirectory(store::currentSurroundings());
                if (!where.directory.empty()) path = store::storePath(where.directory);
            }
            if (!path.empty()) deriving.emplace(path, store::kDatabasePassword);
        }
    }
    // Qt Core alone: the clipboard's Qt Gui is loaded by clip's helper only (cli/clipboard/).
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorbel-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral("5.0"));

    QTranslator translator;
    if (QLocale::system().language() == QLocale::Chinese
        && translator.load(QStringLiteral(":/i18n/vorbel-cli_zh_CN.qm")))
        QCoreApplication::installTranslator(&translator);

    cli::Console io;
    // A table that holds a number where text belongs: said, not aborted on.
    store::setFatalDataTypeHandler([&io] {
        io.err(Main::wrongKind());
        io.flush();
        std::_Exit(cli::kStoreTrouble);
    });
    const auto commands = cli::allCommands();
    if (leading.storeWithoutFile) {
        io.err(Main::storeWithoutFile());
        return cli::kBadInput;
    }
    if (leading.version) {
        io.out(QStringLiteral("vorbel-cli 5.0\n"));
        return cli::kDone;
    }
    if (leading.commandAt < 0) {
        if (leading.help) {
            io.out(Main::help(commands));
            return cli::kDone;
        }
        io.err(Main::missing());
        return cli::kBadInput;
    }
    const QString name = all.value(leading.commandAt);
    for (const auto& c : commands) {
        if (c->name() != name) continue;
        if (leading.help) {
            io.out(c->help());
            return cli::kDone;
        }
        cli::Context cx{io, leading.storeFile};
        const int status = c->run(cx, all.mid(leading.commandAt + 1));
        io.flush();
        return status;
    }
    io.err(Main::unknown(name));
    return cli::kBadInput;
}
