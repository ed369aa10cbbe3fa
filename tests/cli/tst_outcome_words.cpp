// SPDX-License-Identifier: GPL-3.0-or-later
// Every outcome of the account core and every failure of the store, walked through both front
// ends' tables: vorbel-cli's words in English and Chinese, and the windows' texts for the store's
// problems. An outcome without words reads as an empty line.
#include "accounts/accounts.h"
#include "cli/command.h"
#include "cli/words.h"
#include "shell/store_problem.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

#include <utility>
#include <vector>

namespace {

QString nameOf(accounts::Outcome o)
{
    return QString::number(static_cast<int>(o));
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
};

QTEST_MAIN(TestOutcomeWords)
#include "tst_outcome_words.moc"
