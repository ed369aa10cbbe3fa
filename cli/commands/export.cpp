// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/commands.h"
#include "cli/private_file.h"

#include "accounts/accounts.h"
#include "cli/console.h"
#include "cli/entries.h"
#include "formats/formats.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// Export reads the user's entries only after every option has been checked, turns them into
// records and serializes them in the chosen format. The result goes to standard output, or through
// writeNewFile into the file named by --output.
class Export : public BookCommand {
    Q_DECLARE_TR_FUNCTIONS(Export)
public:
    Export() : BookCommand(QStringLiteral("export"), tr("Writes the user's entries, in the store's order, as a file another program can read, or back into vorbel-cli import."))
    {
        // "F" is the value's name and "csv" its default, so parser.value("format") gives "csv"
        // when --format is not given.
        addOption(QCommandLineOption(QStringLiteral("format"), tr("csv (default), keepass-xml, bitwarden-csv or json"),
                                     QStringLiteral("F"), QStringLiteral("csv")));
        addOption(QCommandLineOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                     tr("write to a new FILE (mode 0600) instead of standard output"), QStringLiteral("FILE")));
        // Defaults to "utf-8", so the check below only refuses names that were given explicitly.
        addOption(QCommandLineOption(QStringLiteral("encoding"),
                                     tr("csv only: utf-8 (default, with a BOM) or gbk (GB18030, for older tools)"),
                                     QStringLiteral("E"), QStringLiteral("utf-8")));
        addOption(QCommandLineOption(QStringLiteral("force"), tr("replace FILE when it exists")));
    }

private:
    int executeOnBook(Context& cx, Session& session, const QCommandLineParser& parser) override
    {
        const QString formatName = parser.value(QStringLiteral("format"));
        // formatNamed can return nothing, or a format that is only read; an empty optional
        // compares unequal to all four, so both fall to the usage error, and *format below is
        // always engaged.
        const std::optional<formats::Format> format = formats::formatNamed(formatName);
        const bool written = format == formats::Format::Csv || format == formats::Format::KeepassXml
                             || format == formats::Format::BitwardenCsv || format == formats::Format::Json;
        if (!written) return usageError(cx, tr("Unknown export format %1; one of csv, keepass-xml, bitwarden-csv, json").arg(formatName));
        // Lowered so that "UTF-8" or "GBK" passes; the error message quotes the value as typed.
        const QString encoding = parser.value(QStringLiteral("encoding")).toLower();
        if (encoding != QStringLiteral("utf-8") && encoding != QStringLiteral("gbk"))
            return usageError(cx, tr("Unknown encoding %1; utf-8 or gbk").arg(parser.value(QStringLiteral("encoding"))));
        // Only gbk is refused for the other formats; utf-8 is accepted with any of them.
        if (encoding == QStringLiteral("gbk") && format != formats::Format::Csv)
            return usageError(cx, tr("--encoding gbk is for the csv format only"));
        const QString path = parser.value(QStringLiteral("output"));
        const bool force = parser.isSet(QStringLiteral("force"));
        // A device, a pipe or a folder is never replaced by a file of passwords, --force or not; a
        // link to a file is followed, so that the file it names is the one replaced.
        QString target = path;
        // These checks run before the store is read, so a refused FILE costs no read of the book.
        if (!path.isEmpty()) {
            const QFileInfo info(path);
            // QFileInfo::exists and isFile follow links, so a link to a regular file passes this
            // check and the next one.
            if (info.exists() && !info.isFile()) {
                cx.io.err(tr("%1 is not a regular file; nothing written").arg(path));
                return kBadInput;
            }
            if (info.exists() && !force) {
                cx.io.err(tr("%1 exists; nothing written (--force replaces it)").arg(path));
                return kBadInput;
            }
            // The resolved path is what gets written; messages still name the path as the user
            // gave it.
            if (info.isSymLink()) target = info.canonicalFilePath();
        }

        std::vector<accounts::Entry> entries;
        // Any status from loadEntries other than kDone ends the command with that status.
        if (const int status = loadEntries(cx, session, entries); status != kDone) return status;
        std::vector<formats::Record> records;
        records.reserve(entries.size());
        for (const accounts::Entry& e : entries)
            records.push_back({QString::fromStdString(e.account), QString::fromStdString(e.password),
                               QString::fromStdString(e.note), QString::fromStdString(e.number)});
        QByteArray bytes;
        QString error;
        switch (*format) {
        case formats::Format::KeepassXml:
            // Only the KeePass XML writer is given &error, so the check after the switch can only
            // stop that format.
            bytes = formats::writeKeepassXml(records, QString::fromStdString(session.user), &error);
            break;
        case formats::Format::BitwardenCsv:
            bytes = formats::writeBitwardenCsv(records);
            break;
        case formats::Format::Json:
            bytes = formats::writeJson(records);
            break;
        // Reached only for Csv, since the check at the top lets no other format through; gbk
        // selects GB18030 output, otherwise UTF-8 with a BOM.
        default:
            bytes = formats::writeOwnCsv(records, encoding == QStringLiteral("gbk") ? formats::Output::Gb18030
                                                                                    : formats::Output::Utf8Bom);
        }
        if (!error.isEmpty()) {
            cx.io.err(tr("Nothing written: %1").arg(error));
            return kBadInput;
        }
        // With no --output, the bytes go to standard output unchanged, with no newline added.
        if (path.isEmpty()) {
            cx.io.outBytes(bytes.toStdString());
            return kDone;
        }
        // writeNewFile returns an empty string on success and otherwise the reason, which is shown
        // after the path as given.
        if (const QString why = writeNewFile(target, bytes, force); !why.isEmpty()) {
            cx.io.err(tr("Cannot write %1: %2").arg(path, why));
            return kBadInput;
        }
        return kDone;
    }
};

}  // namespace

std::unique_ptr<Command> makeExportCommand()
{
    return std::make_unique<Export>();
}

}  // namespace cli
