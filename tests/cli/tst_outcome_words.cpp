// SPDX-License-Identifier: GPL-3.0-or-later
// Every outcome of the account core, every failure of the store and every result of the backups,
// walked through both front ends' tables: vorbel-cli's words in English and Chinese, and the
// windows' texts for each user action. An outcome without words reads as an empty line.
#include "accounts/accounts.h"
#include "cli/command.h"
#include "cli/words.h"
#include "shell/daily_backup.h"
#include "shell/outcome_words.h"
#include "shell/store_problem.h"
#include "store/backup.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

#include <utility>
#include <vector>

namespace {

template <class E>
QString nameOf(E e)
{
    return QString::number(static_cast<int>(e));
}

namespace backup = store::backup;

const QString kStore = QStringLiteral("/data/management.mdb");
const QString kOther = QStringLiteral("/media/stick/copy.mdb");
const backup::Check kFaults{backup::Health::Damaged, {"page 3 is never used"}};

// Each backup result's words with vorbel-cli, as the commands pass them.
struct Worded {
    QString text;
    int status;
    bool success;
};

std::vector<std::pair<QString, Worded>> backupWords(const cli::Session& session)
{
    std::vector<std::pair<QString, Worded>> out;
    for (const backup::Health h : backup::kEveryHealth)
        out.push_back({QStringLiteral("health ") + nameOf(h),
                       {cli::Words::text(h, kStore, kFaults), cli::Words::status(h), h == backup::Health::Sound}});
    for (const backup::CopyFailure f : backup::kEveryCopyFailure) {
        const backup::Copy copy{f, "No space left on device", kFaults};
        out.push_back({QStringLiteral("copy ") + nameOf(f),
                       {cli::Words::text(f, session, kStore, kOther, copy), cli::Words::status(f),
                        f == backup::CopyFailure::None}});
    }
    for (const backup::Restored r : backup::kEveryRestored) {
        const backup::RestoreResult result{r, "/data/backups/management-replaced.mdb", "Permission denied", kFaults};
        out.push_back({QStringLiteral("restore ") + nameOf(r),
                       {cli::Words::text(r, kStore, kOther, result), cli::Words::status(r),
                        r == backup::Restored::Done}});
    }
    return out;
}

}  // namespace

class TestOutcomeWords : public QObject {
    Q_OBJECT

private slots:
    void vorbelCliWordsEveryOutcome()
    {
        cli::Session session;
        session.storePath = QStringLiteral("/data/management.mdb");
        session.user = "alice";
        std::vector<std::pair<accounts::Outcome, QString>> english;
        for (const accounts::Outcome o : accounts::kEveryOutcome) {
            const QString text = cli::Words::text(o, session, QStringLiteral("3"));
            const int status = cli::Words::status(o);
            if (o == accounts::Outcome::Done) {
                QCOMPARE(text, QString());
                QCOMPARE(status, int(cli::kDone));
                continue;
            }
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(nameOf(o)));
            QVERIFY2(status != cli::kDone, qPrintable(nameOf(o)));
            english.emplace_back(o, text);
        }

        // The Chinese translation has its own line for each.
        QTranslator chinese;
        QVERIFY(chinese.load(qEnvironmentVariable("VORBEL_BUILD_DIR") + QStringLiteral("/cli/vorbel-cli_zh_CN.qm")));
        QCoreApplication::installTranslator(&chinese);
        for (const auto& [o, inEnglish] : english) {
            const QString text = cli::Words::text(o, session, QStringLiteral("3"));
            QVERIFY2(!text.trimmed().isEmpty() && text != inEnglish, qPrintable(nameOf(o) + u' ' + inEnglish));
        }
        QCoreApplication::removeTranslator(&chinese);
    }

    // Backup, check and restore word their results in the same table.
    void vorbelCliWordsEveryBackupResult()
    {
        cli::Session session;
        session.storePath = kStore;
        const auto english = backupWords(session);
        for (const auto& [name, worded] : english) {
            QVERIFY2(worded.success || !worded.text.trimmed().isEmpty(), qPrintable(name));
            QVERIFY2((worded.status == cli::kDone) == worded.success, qPrintable(name));
        }
        QTranslator chinese;
        QVERIFY(chinese.load(qEnvironmentVariable("VORBEL_BUILD_DIR") + QStringLiteral("/cli/vorbel-cli_zh_CN.qm")));
        QCoreApplication::installTranslator(&chinese);
        const auto inChinese = backupWords(session);
        QCoreApplication::removeTranslator(&chinese);
        for (std::size_t i = 0; i < english.size(); ++i) {
            const auto& [name, worded] = english[i];
            // What a success prints on standard output may be a path or nothing, in every language.
            if (worded.text.isEmpty() || worded.text == kOther) continue;
            QVERIFY2(inChinese[i].second.text != worded.text, qPrintable(name + u' ' + worded.text));
        }
    }

    // The store's problems are told by the windows' one table, the same for every window.
    void theWindowsWordEveryStoreProblem()
    {
        const QString path = QStringLiteral("/data/management.mdb");
        for (const store::Failure f : store::kEveryFailure) {
            const QString text = shell::storeProblemText(f, path);
            QCOMPARE(!text.isEmpty(), shell::isStoreProblem(f));
        }
        for (const accounts::Outcome o : accounts::kEveryOutcome) {
            if (!accounts::isStoreProblem(o)) continue;
            QVERIFY2(!shell::storeProblemText(accounts::storeFailure(o), path).isEmpty(), qPrintable(nameOf(o)));
        }
    }

    // Every window words every outcome of every action; a store problem as every window tells it.
    void theWindowsWordEveryOutcomeOfEveryAction()
    {
        const QStringList saidOnSuccess{QStringLiteral("成功创建用户"), QStringLiteral("更改成功"),
                                        QStringLiteral("全部删除成功"), QStringLiteral("密码更改成功")};
        for (const shell::Action a : shell::kEveryAction) {
            for (const accounts::Outcome o : accounts::kEveryOutcome) {
                const QString text = shell::outcomeText(o, a, kStore, store::NameCheck::Reserved);
                const QString name = nameOf(a) + u' ' + nameOf(o);
                if (o == accounts::Outcome::Done) {
                    QVERIFY2(text.isEmpty() || saidOnSuccess.contains(text), qPrintable(name));
                    continue;
                }
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(name));
                if (accounts::isStoreProblem(o))
                    QCOMPARE(text, shell::storeProblemText(accounts::storeFailure(o), kStore));
            }
        }
    }

    // The day's copy names a reason for every failure of a copy.
    void theWindowsWordEveryCopyFailure()
    {
        for (const backup::CopyFailure f : backup::kEveryCopyFailure) {
            if (f == backup::CopyFailure::None) continue;
            const QString text = shell::backupFailedText(kOther, f, QStringLiteral("No space left on device"));
            QVERIFY2(!text.section(QStringLiteral("原因："), 1).section(u'\n', 0, 0).isEmpty(), qPrintable(nameOf(f)));
        }
    }

    // A problem keeps its meaning from the store's failure to the core's outcome and back, and
    // each result that carries problems names each one once.
    void oneVocabularyOfStoreProblems()
    {
        for (const store::Problem p : store::kEveryProblem) {
            const auto failure = store::carrying<store::Failure>(p);
            const auto outcome = store::carrying<accounts::Outcome>(p);
            if (failure) {
                QVERIFY(outcome);
                QCOMPARE(accounts::storeFailure(*outcome), *failure);
                QCOMPARE(store::sameProblem<accounts::Outcome>(*failure), outcome);
                QCOMPARE(shell::isStoreProblem(*failure), accounts::isStoreProblem(*outcome));
            }
            if (outcome)
                QCOMPARE(store::problemOf(*outcome), std::optional<store::Problem>(p));
        }
        for (const store::Failure f : store::kEveryFailure)
            if (const auto p = store::problemOf(f)) QCOMPARE(store::carrying<store::Failure>(*p), std::optional(f));
        for (const backup::Health h : backup::kEveryHealth)
            QCOMPARE(store::problemOf(h).has_value(), h != backup::Health::Sound);
        for (const backup::CopyFailure f : backup::kEveryCopyFailure)
            if (const auto p = store::problemOf(f)) QCOMPARE(store::carrying<backup::CopyFailure>(*p), std::optional(f));
        QVERIFY(!accounts::isStoreProblem(accounts::Outcome::ReadOnly));
        QVERIFY(!accounts::isStoreProblem(accounts::Outcome::Refused));
        QCOMPARE(accounts::storeFailure(accounts::Outcome::ReadOnly), store::Failure::Refused);
    }
};

QTEST_MAIN(TestOutcomeWords)
#include "tst_outcome_words.moc"
