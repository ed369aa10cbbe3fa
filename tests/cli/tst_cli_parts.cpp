// SPDX-License-Identifier: GPL-3.0-or-later
// vorbel-cli's parts that a child process cannot show: the generator's draws and the clipboard's
// timing.
#include "cli/clipboard/clipboard_holder.h"
#include "cli/password_generator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <deque>
#include <set>

using namespace cli;

namespace {

// Hands out the given 32-bit draws in order; fails once they run out.
RandomBytes scripted(std::deque<std::uint32_t> draws, int* used = nullptr)
{
    auto left = std::make_shared<std::deque<std::uint32_t>>(std::move(draws));
    return [left, used](void* buffer, std::size_t size) {
        if (size != sizeof(std::uint32_t) || left->empty()) return false;
        std::memcpy(buffer, &left->front(), size);
        left->pop_front();
        if (used != nullptr) ++*used;
        return true;
    };
}

}  // namespace

class TestCliParts : public QObject {
    Q_OBJECT

private slots:
    // 2^32 mod 10 = 6: draws 0 to 5 would make 0 to 5 likelier than 6 to 9, and are drawn again.
    void drawsWithoutModuloBias()
    {
        int used = 0;
        QCOMPARE(uniformBelow(10, scripted({0, 5, 6}, &used)), std::optional<std::uint32_t>(6));
        QCOMPARE(used, 3);
        QCOMPARE(uniformBelow(10, scripted({0xffffffffu})), std::optional<std::uint32_t>(0xffffffffu % 10));
        QCOMPARE(uniformBelow(62, scripted({})), std::nullopt);
        // A power of two wastes nothing.
        QCOMPARE(uniformBelow(64, scripted({0})), std::optional<std::uint32_t>(0));
    }

    void alphabets_data()
    {
        QTest::addColumn<int>("classes");  // bits: lower, upper, digits, symbols
        QTest::addColumn<bool>("excludeSimilar");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none named: letters and digits") << 0 << false
                                                        << "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QTest::newRow("digits") << 4 << false << "0123456789";
        QTest::newRow("digits, not similar") << 4 << true << "23456789";
        QTest::newRow("symbols") << 8 << false << "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
        QTest::newRow("upper, not similar") << 2 << true << "ABCDEFGHJKLMNPQRSTUVWXYZ";
    }

    void alphabets()
    {
        QFETCH(int, classes);
        QFETCH(bool, excludeSimilar);
        QFETCH(QString, expected);
        PasswordRule rule;
        rule.lower = classes & 1;
        rule.upper = classes & 2;
        rule.digits = classes & 4;
        rule.symbols = classes & 8;
        rule.excludeSimilar = excludeSimilar;
        QCOMPARE(QString::fromStdString(alphabet(rule)), expected);
    }

    // Every class at least once, and each password drawn whole again otherwise.
    void everyGroup()
    {
        PasswordRule rule;
        rule.length = 2;
        rule.lower = rule.digits = true;
        rule.everyGroup = true;
        // Alphabet "a..z0..9" (36; draws below 2^32 mod 36 = 4 are drawn again): "ab" has no
        // digit, so the whole password is drawn again, giving "a0".
        const std::uint32_t high = 36 * 1000;
        const GeneratedPassword g = generatePassword(rule, scripted({high + 0, high + 1, high + 0, high + 26}));
        QCOMPARE(int(g.outcome), int(Generated::Done));
        QCOMPARE(QString::fromStdString(g.text), QStringLiteral("a0"));
        rule.length = 1;
        QCOMPARE(int(generatePassword(rule).outcome), int(Generated::TooShortForEveryGroup));
        rule.length = 0;
        QCOMPARE(int(generatePassword(rule).outcome), int(Generated::BadLength));
        rule.length = 5;
        QCOMPARE(int(generatePassword(rule, scripted({1, 2})).outcome), int(Generated::NoRandomness));
    }

    // The kernel's source spreads over the whole alphabet.
    void kernelDrawsCoverTheAlphabet()
    {
        PasswordRule rule;
        rule.length = 4000;
        rule.digits = true;
        const GeneratedPassword g = generatePassword(rule);
        QCOMPARE(g.text.size(), std::size_t(4000));
        const std::set<char> seen(g.text.begin(), g.text.end());
        QCOMPARE(seen.size(), std::size_t(10));
    }

    // The text goes on the clipboard marked as a secret, and comes off once its time is up.
    void clipboardIsEmptiedInTime()
    {
        QClipboard* cb = QGuiApplication::clipboard();
        ClipboardHolder holder(cb);
        QSignalSpy finished(&holder, &ClipboardHolder::finished);
        holder.hold(QStringLiteral("s3cret"), true, std::chrono::milliseconds(200));
        QCOMPARE(cb->text(), QStringLiteral("s3cret"));
        QCOMPARE(cb->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
        QTest::qWait(50);
        QCOMPARE(cb->text(), QStringLiteral("s3cret"));
        QVERIFY(finished.wait(2000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(cb->text(), QString());
    }

    // Something copied meanwhile is the user's: it stays, and the wait ends at once.
    void laterCopiesAreLeftAlone()
    {
        QClipboard* cb = QGuiApplication::clipboard();
        ClipboardHolder holder(cb);
        QSignalSpy finished(&holder, &ClipboardHolder::finished);
        holder.hold(QStringLiteral("account"), false, std::chrono::milliseconds(0));
        QVERIFY(!cb->mimeData()->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
        QTest::qWait(50);
        QVERIFY(finished.isEmpty());
        cb->setText(QStringLiteral("copied by the user"));
        QVERIFY(finished.wait(2000) || !finished.isEmpty());
        QCOMPARE(finished.first().first().toBool(), false);
        holder.release();
        QCOMPARE(cb->text(), QStringLiteral("copied by the user"));
        QCOMPARE(finished.size(), 1);
    }
};

QTEST_MAIN(TestCliParts)
#include "tst_cli_parts.moc"
