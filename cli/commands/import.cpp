// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"

#include "accounts/accounts.h"
#include "cli/console.h"
#include "cli/private_file.h"
#include "cli/words.h"
#include "formats/formats.h"

#include <QFile>

#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// A bar on standard error, redrawn in place, only when a person watches a large import.
class ProgressBar {
public:
    // `total`: the file's bytes, 0 when not known (a pipe).
    explicit ProgressBar(std::size_t total) : total_(total), shown_(total > (1u << 20) && ::isatty(STDERR_FILENO) == 1) {}
    ~ProgressBar()
    {
        if (drawn_) std::fputs("\r\033[K", stderr);
    }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void show(std::size_t done)
    {
        const int percent = total_ ? int(done * 100 / total_) : 100;
        if (!shown_ || percent == percent_) return;
        percent_ = percent;
        drawn_ = true;
        const int filled = percent * 40 / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(std::size_t(filled), '#').c_str(),
                     std::string(std::size_t(40 - filled), '.').c_str(), percent);
        std::fflush(stderr);
    }

private:
    std::size_t total_;
    bool shown_;
    bool drawn_ = false;
    int percent_ = -1;
};

// The most an import reads: several times a million entries of any format.
constexpr qint64 kLargestImport = qint64(512) << 20;

// Records go into the book in batches as the file is read: neither the file nor its entries are
// ever held whole.
constexpr std::size_t kBatch = 4096;

// A NUL in a text (a JSON \u0000, a CSV field) is no character the store keeps: the item is named.
QString nulIn(const formats::Record& r, std::size_t item)
{
    const char* field = r.account.contains(QChar(0))    ? "account"
                        : r.password.contains(QChar(0)) ? "password"
                        : r.note.contains(QChar(0))     ? "note"
                                                        : nullptr;
    if (field == nullptr) return {};
    QString account = r.account;
    account.replace(QChar(0), QStringLiteral("\\0"));
    return QCoreApplication::translate("Import", "item %1 (account “%2”) holds a NUL character in its %3, which the book cannot keep")
        .arg(item)
        .arg(account, QString::fromLatin1(field));
}

class Import : public BookCommand {
    Q_DECLARE_TR_FUNCTIONS(Import)
public:
    Import() : BookCommand(QStringLiteral("import"), tr("Adds the entries of a file from another password manager, a browser or an export, all in one go."))
    {
        addArgument(QStringLiteral("FILE"), tr("the file to read; - reads standard input (after the password's line)"));
        addOption(QCommandLineOption(QStringLiteral("format"),
                                     tr("the file's format: csv, keepassxc-csv, keepass-xml, bitwarden-csv, bitwarden-json, "
                                        "chrome-csv, firefox-csv or json; told from the file when not given"),
                                     QStringLiteral("F")));
        addOption(QCommandLineOption(QStringLiteral("encoding"),
                                     tr("the file's text encoding: utf-8, gb18030, utf-16 or latin1; told from the file "
                                        "when not given (a BOM, else UTF-8, else GB18030)"),
                                     QStringLiteral("E")));
        addOption(QCommandLineOption(QStringLiteral("dry-run"), tr("say what would be added, and add nothing")));
        addOption(QCommandLineOption(QStringLiteral("include-cards"),
                                     tr("take payment cards in too (the card number as the password)")));
        addOption(QCommandLineOption(QStringLiteral("report"),
                                     tr("write the summary and every item left out or taken in otherwise to FILE (mode 0600)"),
                                     QStringLiteral("FILE")));
    }

private:
    bool changesStore() const override { return true; }
    bool changesStoreWith(const QCommandLineParser& parser) const override { return !parser.isSet(QStringLiteral("dry-run")); }

    int executeOnBook(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        std::optional<formats::Format> format;
        if (parser.isSet(QStringLiteral("format"))) {
            format = formats::formatNamed(parser.value(QStringLiteral("format")));
            if (!format) return usageError(cx, tr("Unknown format %1").arg(parser.value(QStringLiteral("format"))));
        }
        std::optional<formats::Encoding> asked;
        if (parser.isSet(QStringLiteral("encoding"))) {
            asked = formats::encodingNamed(parser.value(QStringLiteral("encoding")));
            if (!asked)
                return usageError(cx, tr("Unknown encoding %1; utf-8, gb18030, utf-16 or latin1")
                                          .arg(parser.value(QStringLiteral("encoding"))));
        }
        const QString path = argumentsAfterUser(parser).at(0);
        QFile file;
        const bool standardInput = path == QStringLiteral("-");
        if (standardInput) {
            file.open(STDIN_FILENO, QIODevice::ReadOnly);
        } else {
            // A pipe or a device may never end or never answer: read only when asked for as `-`.
            struct stat st {};
            if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
                cx.io.err(tr("%1 is not a file but a pipe or a device; to read it, give - and send it to standard input").arg(path));
                return kBadInput;
            }
            file.setFileName(path);
            if (!file.open(QIODevice::ReadOnly)) {
                cx.io.err(tr("Cannot read %1: %2").arg(path, file.errorString()));
                return kBadInput;
            }
        }
        const auto refuse = [&](int line, const QString& why) {
            cx.io.err(line > 0 ? tr("%1, line %2: %3; nothing imported").arg(path).arg(line).arg(why)
                               : tr("%1: %2; nothing imported").arg(path, why));
            return kBadInput;
        };
        // Bounded, so that a stream that never ends is refused instead of filling the memory.
        // Standard input, even when it is a file, is read once: its start is the password's line.
        formats::Input input(file, kLargestImport, !standardInput);
        const bool xml = format ? *format == formats::Format::KeepassXml
                                : formats::detect(input.head()) == formats::Format::KeepassXml;
        if (xml) {
            // An XML file names its own encoding and is read by the XML reader as it is.
            if (asked) return refuse(0, QCoreApplication::translate("Import", "an XML file names its own encoding; leave out --encoding"));
            input.startRaw();
        } else {
            input.start(asked);
        }
        formats::Options options;
        options.includeCards = parser.isSet(QStringLiteral("include-cards"));

        // The book is written as the file is read, in one transaction: committed only when the
        // whole file was read without a fault.
        const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
        std::optional<store::LockWait> wait(std::in_place);
        accounts::Importer importer(session.connection, session.user, dryRun);
        std::vector<accounts::NewEntry> batch;
        batch.reserve(kBatch);
        std::size_t taken = 0;
        QString nul;
        std::optional<ProgressBar> bar(std::in_place, standardInput || file.isSequential() ? 0 : std::size_t(file.size()));
        const auto flush = [&] {
            if (importer.outcome() == accounts::Outcome::Done) importer.add(batch);
            batch.clear();
            bar->show(std::size_t(input.bytesRead()));
        };
        formats::Reading read = formats::read(input, format, options, [&](formats::Record&& r) {
            ++taken;
            if (!nul.isEmpty()) return;
            if ((nul = nulIn(r, taken)).isEmpty())
                batch.push_back({r.account.toStdString(), r.password.toStdString(), r.note.toStdString()});
            if (batch.size() >= kBatch) flush();
        });
        flush();
        bar.reset(); // its line wiped before anything is said
        if (file.error() != QFileDevice::NoError) {
            cx.io.err(tr("Cannot read %1: %2").arg(path, file.errorString()));
            return kBadInput;
        }
        if (input.tooLarge) {
            cx.io.err(tr("%1 is larger than %2 MB, the most one import reads; nothing imported").arg(path).arg(kLargestImport >> 20));
            return kBadInput;
        }
        if (!input.error.isEmpty()) {
            QString why = input.error;
            if (input.encodingUnknown)
                why += QCoreApplication::translate("Import", " (name it with --encoding: utf-8, gb18030, utf-16 or latin1)");
            return refuse(input.line, why);
        }
        if (!read.ok()) return refuse(read.line, read.error);
        if (!nul.isEmpty()) return refuse(0, nul);

        const accounts::Imported imported = importer.finish();
        if (imported.outcome != accounts::Outcome::Done) {
            // A full disk can leave the file grown and its journal behind when the rollback
            // itself found no room; opening the file again plays the journal back at once.
            if (imported.outcome == accounts::Outcome::Full || imported.outcome == accounts::Outcome::Unreadable) {
                session.connection.close();
                wait.reset();
                wait.emplace();
                (void)session.connection.open(QFile::encodeName(session.storePath).toStdString(), store::kDatabasePassword);
            }
            return fail(cx.io, imported.outcome, session);
        }

        int skipped = 0;
        QStringList reasons;
        for (const formats::Skipped& s : read.skipped) {
            skipped += s.count;
            reasons << tr("%1: %2").arg(s.reason).arg(s.count);
        }
        QString line = tr("added %1, already there %2, skipped %3").arg(imported.added).arg(imported.alreadyThere).arg(skipped);
        if (!reasons.isEmpty()) line += tr(" (%1)").arg(reasons.join(tr(", ")));
        // Every item named, after the summary: what is left out is never only counted.
        line += QLatin1Char('\n');
        for (const formats::NamedItem& n : read.named)
            line += (n.leftOut ? tr("left out: %1 (%2)") : tr("taken in: %1 (%2)")).arg(n.title, n.what) + QLatin1Char('\n');
        cx.io.out(line);
        if (parser.isSet(QStringLiteral("report"))) {
            const QString report = parser.value(QStringLiteral("report"));
            if (const QString why = writeNewFile(report, line.toUtf8(), true); !why.isEmpty()) {
                cx.io.err(tr("Cannot write the report %1: %2").arg(report, why));
                return kBadInput;
            }
        }
        // Said whenever the encoding was not UTF-8 or was named, so a guess is never silent; on a
        // line of its own on standard error, so the counts' line stays what scripts read.
        const bool utf8 = input.encoding() == formats::Encoding::Utf8 || input.encoding() == formats::Encoding::Utf8Bom;
        if (!utf8 || asked) cx.io.err(tr("%1 was read as %2").arg(path, formats::encodingName(input.encoding())));
        return kDone;
    }
};

}  // namespace

std::unique_ptr<Command> makeImportCommand()
{
    return std::make_unique<Import>();
}

}  // namespace cli
