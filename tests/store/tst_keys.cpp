// SPDX-License-Identifier: GPL-3.0-or-later
// The store's key derivation against OpenSSL's own PBKDF2, and the key shared between threads.
#include "store/keys.h"

#include <openssl/evp.h>

#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <thread>
#include <vector>

using namespace store;

namespace {

// This is the reference result for each row, computed with OpenSSL's PBKDF2 over HMAC-SHA1. A
// failure returns an empty string, which fails the comparison.
std::string openssl(const std::string& password, const std::string& salt, int rounds, int keyBytes)
{
    std::string out(static_cast<std::size_t>(keyBytes), '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), rounds,
                          EVP_sha1(), keyBytes, reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        return {};
    return out;
}

}  // namespace

class TestKeys : public QObject {
    Q_OBJECT

private slots:
    void sameBytesAsOpenSsl_data();
    void sameBytesAsOpenSsl();
    void knownVector();
    void threadsShareOneKey();
};

void TestKeys::sameBytesAsOpenSsl_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<int>("keyBytes");
    // The salt starts with a zero byte, so its length is passed explicitly to keep all 16 bytes.
    const QByteArray salt16("\x00\x01\xfe\xff salt of 16 b", 16);
    QTest::newRow("the store's own") << QByteArray("qtv48215mp") << salt16 << keys::kRounds << keys::kKeyBytes;
    QTest::newRow("one round") << QByteArray("pw") << salt16 << 1 << 32;
    // SHA-1 blocks are 20 bytes long: 20 fills exactly one block, while 25 needs a second, partial
    // block.
    QTest::newRow("two rounds, one block") << QByteArray("pw") << salt16 << 2 << 20;
    QTest::newRow("key not a whole block") << QByteArray("pw") << salt16 << 1000 << 25;
    QTest::newRow("empty password and salt") << QByteArray() << QByteArray() << 100 << 32;
    // HMAC-SHA1 hashes keys longer than its 64-byte block first, so 64 and 65 bytes sit on either
    // side of that edge.
    QTest::newRow("password of one whole block") << QByteArray(64, 'k') << salt16 << 100 << 32;
    QTest::newRow("password longer than a block") << QByteArray(65, 'k') << salt16 << 100 << 32;
    QTest::newRow("long salt, UTF-8 password") << QByteArray("口令") << QByteArray(200, '\x9c') << 50 << 64;
}

void TestKeys::sameBytesAsOpenSsl()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(int, rounds);
    QFETCH(int, keyBytes);
    const std::string p = password.toStdString(), s = salt.toStdString();
    const std::string ours = keys::pbkdf2HmacSha1(p, s, rounds, keyBytes);
    // The length is checked first. The bytes are then compared as hex, so a mismatch prints
    // readably.
    QCOMPARE(ours.size(), std::size_t(keyBytes));
    QCOMPARE(QByteArray::fromStdString(ours).toHex(), QByteArray::fromStdString(openssl(p, s, rounds, keyBytes)).toHex());
}

void TestKeys::knownVector()
{
    // RFC 6070: "password", "salt", 4096 rounds.
    QCOMPARE(QByteArray::fromStdString(keys::pbkdf2HmacSha1("password", "salt", 4096, 20)).toHex(),
             QByteArray("4b007901b765489abead49d926f721d065a429c1"));
}

void TestKeys::threadsShareOneKey()
{
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/store")).toStdString();
    // The file starts with 16 salt bytes followed by 100 more, and the expected key is built from
    // those first 16 bytes.
    std::ofstream(path, std::ios::binary) << std::string("sixteen salt byt") << std::string(100, 'x');
    // The expected raw key has the form x'<derived key hex><salt hex in upper case>'.
    const std::string want = "x'" + keys::deriveKeyHex("pw", "sixteen salt byt")
                             + QByteArray("sixteen salt byt").toHex().toUpper().toStdString() + "'";
    // Keys derived earlier are forgotten, so the result checked here comes from this derivation.
    keys::forgetDerivedKeys();
    std::vector<std::string> got(4);
    std::string seenWhenDone;
    {
        // Whoever is told the key is done finds it ready.
        keys::DeriveAhead ahead(path, "pw", [&] { seenWhenDone = keys::rawKeyFor(path, "pw"); });
        std::vector<std::thread> threads;
        for (std::string& g : got)
            threads.emplace_back([&g, &path] { g = keys::rawKeyFor(path, "pw"); });
        for (std::thread& t : threads)
            t.join();
    }
    for (const std::string& g : got)
        QCOMPARE(QString::fromStdString(g), QString::fromStdString(want));
    QCOMPARE(QString::fromStdString(seenWhenDone), QString::fromStdString(want));
    // No store file, no key; and no thread left waiting on it. The end is told all the same.
    bool told = false;
    {
        // Even with no store file, the end callback has run by the time this block closes, and the
        // key asked for afterwards is empty.
        keys::DeriveAhead none(path + ".missing", "pw", [&] { told = true; });
    }
    QVERIFY(told);
    QCOMPARE(keys::rawKeyFor(path + ".missing", "pw"), std::string());
}

QTEST_GUILESS_MAIN(TestKeys)
#include "tst_keys.moc"
