// SPDX-License-Identifier: GPL-3.0-or-later
// Sealed cells, the verifier and the wrapped data key: what opens, and everything that must not.
#include "accounts/sealing.h"

#include <sodium.h>

#include <QTest>

#include <climits>
#include <string>
#include <vector>

using namespace accounts;

// Registers Column with Qt's metatype system so QTest::addColumn<Column> and QFETCH can carry it
// in data-driven rows.
Q_DECLARE_METATYPE(accounts::Column)

namespace {

// Converts through toStdString, which keeps the full length, so embedded zero bytes survive; the
// "bytes 0 and 255" row needs its NUL to reach sealCell.
std::string str(const QByteArray& bytes)
{
    return bytes.toStdString();
}

// A sealed cell's bytes, so a test can change one and seal the text form again.
std::vector<unsigned char> bytesOf(const std::string& cell)
{
    // Drops the sealed prefix; what is left is the base64 text of the raw cell bytes. The cell
    // must start with the prefix, because substr throws when the position passes the end.
    const std::string body = cell.substr(kSealedPrefix.size());
    // Decoded base64 is never longer than its text, so body.size() bytes are always enough room
    // for the output.
    std::vector<unsigned char> out(body.size());
    std::size_t size = 0;
    // Decodes with the standard alphabet and requires padding; any decode error gives an empty
    // vector instead of partial bytes.
    if (sodium_base642bin(out.data(), out.size(), body.data(), body.size(), nullptr, &size, nullptr,
                          sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return {};
    // Shrinks the vector to the decoded length that libsodium reported in size.
    out.resize(size);
    return out;
}

std::string cellOf(const std::vector<unsigned char>& bytes)
{
    // sodium_base64_encoded_len counts the terminating NUL that sodium_bin2base64 writes, so the
    // string starts one byte longer than the base64 text.
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    // Removes that terminating NUL so the cell holds only base64 characters after the prefix.
    text.pop_back();
    return std::string(kSealedPrefix) + text;
}

// Flips the lowest bit of one decoded byte and encodes the bytes again. A negative index counts
// from the end: for 40 bytes, -1 picks index 39.
std::string flipped(const std::string& cell, int at)
{
    std::vector<unsigned char> bytes = bytesOf(cell);
    bytes[static_cast<std::size_t>(at < 0 ? static_cast<int>(bytes.size()) + at : at)] ^= 0x01;
    return cellOf(bytes);
}

// Each value names one change that damagedCellsDoNotOpen makes to the key, entry text, column or
// stored cell before opening. None is the control row, which must still open.
enum class Damage { None, OtherEntry, NumberWithZero, NumberCut, OtherColumn, OtherKey, FlipNonce, FlipText, FlipTag, Truncated, Lengthened,
                    PlainText, PrefixOnly, NotBase64, NoPadding };

}  // namespace

// Registered so Damage can be a QTest data column.
Q_DECLARE_METATYPE(Damage)

class TestSealing : public QObject {
    Q_OBJECT

private slots:
    void sealAndOpen_data();
    void sealAndOpen();
    void damagedCellsDoNotOpen_data();
    void damagedCellsDoNotOpen();
    void openedTextsShareOneBuffer();
    void verifier_data();
    void verifier();
    void verifierCarriesItsCost();
    void malformedVerifiers_data();
    void malformedVerifiers();
    void wrappedKey_data();
    void wrappedKey();
    void rewrapKeepsTheCellsOpen();
    void openBook_data();
    void openBook();
    void secureBufferMoves();
};

// Each row seals one text under a fresh key for an entry ID given as text and for a column. The
// rows cover edge texts, edge integers, an empty ID for NULL, and IDs that are not numbers at all,
// and every one must open back to the same bytes.
void TestSealing::sealAndOpen_data()
{
    QTest::addColumn<QByteArray>("entryText");
    QTest::addColumn<Column>("column");
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("account") << QByteArray("1") << Column::Account << QByteArray("alice@example.org");
    QTest::newRow("password") << QByteArray("1") << Column::Password << QByteArray("s3cret'; drop table x --");
    QTest::newRow("note, several lines") << QByteArray("1") << Column::Note << QByteArray("line one\nline two\r\n\ttab");
    // An empty plain text skips the containment check below because it is under 4 bytes, but it
    // must still seal and then open to zero bytes.
    QTest::newRow("empty note") << QByteArray("7") << Column::Note << QByteArray();
    QTest::newRow("CJK") << QByteArray("42") << Column::Account << QByteArray("用户名：张三");
    QTest::newRow("bytes 0 and 255") << QByteArray("3") << Column::Password << QByteArray("a\0b\xff", 4);
    // A plain text that already starts with the prefix is still sealed, so opening it must give
    // back the literal text.
    QTest::newRow("looks sealed itself") << QByteArray("5") << Column::Note << QByteArray("vorbel-sealed:AAAA");
    QTest::newRow("long note") << QByteArray("9") << Column::Note << QByteArray(100000, 'n');
    QTest::newRow("number 0") << QByteArray("0") << Column::Account << QByteArray("zero");
    QTest::newRow("negative number") << QByteArray("-1") << Column::Password << QByteArray("minus one");
    QTest::newRow("largest number") << QByteArray("2147483647") << Column::Note << QByteArray("max");
    QTest::newRow("smallest number") << QByteArray("-2147483648") << Column::Account << QByteArray("min");
    // An empty QByteArray becomes an empty std::string entry, which is how these rows stand for a
    // NULL ID.
    QTest::newRow("no number (NULL ID)") << QByteArray() << Column::Note << QByteArray("null");
    QTest::newRow("an ID holding text") << QByteArray("1 or 1=1") << Column::Password << QByteArray("text id");
    QTest::newRow("an ID of 30 digits") << QByteArray(30, '9') << Column::Account << QByteArray("wide");
}

void TestSealing::sealAndOpen()
{
    QFETCH(QByteArray, entryText);
    QFETCH(Column, column);
    QFETCH(QByteArray, plain);
    const std::string entry = str(entryText);
    const DataKey key = DataKey::random();
    // The entry text and the column go into the seal. damagedCellsDoNotOpen shows that a change to
    // either one stops the cell from opening.
    const std::string cell = sealCell(key, entry, column, str(plain));

    QVERIFY(isSealed(cell));
    // Searches only after the prefix and only for texts of at least 4 bytes, because a shorter
    // text could turn up by chance inside the base64 body.
    if (plain.size() >= 4)
        QVERIFY(cell.find(str(plain), kSealedPrefix.size()) == std::string::npos);
    // A fresh nonce each time: the same text sealed twice gives two cells.
    QVERIFY(sealCell(key, entry, column, str(plain)) != cell);

    // The overload without an output pointer returns an optional owning buffer that exposes view()
    // and size().
    const auto opened = openCell(key, entry, column, cell);
    QVERIFY(opened.has_value());
    // Builds the QByteArray with an explicit length so embedded zero bytes take part in the
    // comparison.
    QCOMPARE(QByteArray(opened->view().data(), static_cast<qsizetype>(opened->size())), plain);
    // openedSizeBound works from the cell text alone, without the key, and must never be smaller
    // than the text that opens from it.
    QVERIFY(*openedSizeBound(cell) >= static_cast<std::size_t>(plain.size()));
}

void TestSealing::damagedCellsDoNotOpen_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::newRow("untouched opens") << Damage::None;
    QTest::newRow("moved to another row") << Damage::OtherEntry;
    QTest::newRow("number's text differs (012)") << Damage::NumberWithZero;
    QTest::newRow("number's text cut (1)") << Damage::NumberCut;
    QTest::newRow("moved to another column") << Damage::OtherColumn;
    QTest::newRow("another book's key") << Damage::OtherKey;
    QTest::newRow("flipped byte in the nonce") << Damage::FlipNonce;
    QTest::newRow("flipped byte in the text") << Damage::FlipText;
    QTest::newRow("flipped byte in the tag") << Damage::FlipTag;
    QTest::newRow("last byte cut") << Damage::Truncated;
    QTest::newRow("byte appended") << Damage::Lengthened;
    QTest::newRow("plain text where a sealed one belongs") << Damage::PlainText;
    QTest::newRow("prefix alone") << Damage::PrefixOnly;
    QTest::newRow("not base64") << Damage::NotBase64;
    QTest::newRow("padding removed") << Damage::NoPadding;
}

void TestSealing::damagedCellsDoNotOpen()
{
    QFETCH(Damage, damage);
    const DataKey key = DataKey::random();
    // The plain text is 16 bytes long, which the None row checks below.
    const std::string cell = sealCell(key, "12", Column::Password, "hunter2 and more");
    std::string stored = cell;
    std::string entry = "12";
    Column column = Column::Password;
    const DataKey other = DataKey::random();
    // Kept as a pointer so the OtherKey row can switch keys without copying a DataKey.
    const DataKey* openingKey = &key;
    switch (damage) {
    case Damage::None: break;
    case Damage::OtherEntry: entry = "13"; break;
    case Damage::NumberWithZero: entry = "012"; break;
    case Damage::NumberCut: entry.resize(1); break;  // "1"; assigning the literal trips GCC 12's -Wrestrict
    case Damage::OtherColumn: column = Column::Note; break;
    case Damage::OtherKey: openingKey = &other; break;
    // Per the row names, index 0 lands in the nonce, index 30 in the text and index -1, the last
    // byte, in the tag.
    case Damage::FlipNonce: stored = flipped(cell, 0); break;
    case Damage::FlipText: stored = flipped(cell, 30); break;
    case Damage::FlipTag: stored = flipped(cell, -1); break;
    case Damage::Truncated: {
        auto bytes = bytesOf(cell);
        bytes.pop_back();
        stored = cellOf(bytes);
        break;
    }
    case Damage::Lengthened: {
        auto bytes = bytesOf(cell);
        bytes.push_back(0);
        stored = cellOf(bytes);
        break;
    }
    // A cell without the prefix must be refused, never handed back as if it were already plain.
    case Damage::PlainText: stored = "hunter2 and more"; break;
    case Damage::PrefixOnly: stored = std::string(kSealedPrefix); break;
    // Puts '*' at the fourth base64 character; '*' is outside the base64 alphabet.
    case Damage::NotBase64: stored[kSealedPrefix.size() + 3] = '*'; break;
    case Damage::NoPadding:
        // Removes every trailing '='. If the cell had none because its byte count is a multiple of
        // 3, one base64 character is dropped instead, so the stored text always differs from the
        // cell.
        while (stored.back() == '=')
            stored.pop_back();
        if (stored == cell)
            stored.pop_back();
        break;
    }

    // The size comes from the undamaged cell, because a damaged one may not parse. The 8 extra
    // bytes and the 0xAA fill let the check below see anything openCell writes, even past the
    // bound.
    std::vector<unsigned char> out(openedSizeBound(cell).value() + 8, 0xAA);
    // This overload writes into the caller's buffer and returns the number of bytes written, or
    // nullopt when the cell does not open.
    const auto size = openCell(*openingKey, entry, column, stored, out.data());
    if (damage == Damage::None) {
        // 16 is the length of "hunter2 and more".
        QCOMPARE(size.value(), std::size_t{16});
        QCOMPARE(std::string(reinterpret_cast<const char*>(out.data()), 16), std::string("hunter2 and more"));
        return;
    }
    QVERIFY(!size.has_value());
    // Nothing of the text is left where it would have been opened.
    QVERIFY(std::string(reinterpret_cast<const char*>(out.data()), out.size()).find("hunter") == std::string::npos);
    // The owning overload must refuse the same damaged input too.
    QVERIFY(!openCell(*openingKey, entry, column, stored).has_value());
}

void TestSealing::openedTextsShareOneBuffer()
{
    const DataKey key = DataKey::random();
    const std::vector<std::string> cells{sealCell(key, "1", Column::Account, "a"), sealCell(key, "1", Column::Password, ""),
                                         sealCell(key, "1", Column::Note, "口令备注")};
    // The sum of the three bounds is enough room for all three texts in one shared OpenedTexts
    // buffer.
    std::size_t capacity = 0;
    for (const auto& c : cells)
        capacity += *openedSizeBound(c);
    OpenedTexts texts(capacity);
    // Each successful open appends one text, and indexes follow the order of successful opens.
    QVERIFY(texts.open(key, "1", Column::Account, cells[0]));
    QVERIFY(!texts.open(key, "2", Column::Password, cells[1]));  // another row's: nothing appended
    QVERIFY(texts.open(key, "1", Column::Password, cells[1]));
    QVERIFY(texts.open(key, "1", Column::Note, cells[2]));
    // The count is 3, not 4, because the refused open of another row's cell added nothing.
    QCOMPARE(texts.count(), std::size_t{3});
    QCOMPARE(texts[0], std::string_view("a"));
    QCOMPARE(texts[1], std::string_view(""));
    QCOMPARE(texts[2], std::string_view("口令备注"));
    // No room is never an overrun.
    OpenedTexts small(1);
    // The note "口令备注" is 12 bytes in UTF-8, which is more than the capacity of 1, so the open is
    // refused and nothing is counted.
    QVERIFY(!small.open(key, "1", Column::Note, cells[2]));
    QCOMPARE(small.count(), std::size_t{0});
}

void TestSealing::verifier_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("typed");
    // The expected VerifierCheck is carried as an int so the data table needs no metatype
    // registration for the enum.
    QTest::addColumn<int>("expected");
    const int match = int(VerifierCheck::Match);
    const int mismatch = int(VerifierCheck::Mismatch);
    QTest::newRow("right") << QByteArray("pass1234") << QByteArray("pass1234") << match;
    QTest::newRow("wrong") << QByteArray("pass1234") << QByteArray("pass1235") << mismatch;
    QTest::newRow("letter case counts") << QByteArray("Pass1234") << QByteArray("pass1234") << mismatch;
    QTest::newRow("empty typed") << QByteArray("pass1234") << QByteArray() << mismatch;
    // The typed text starts with the right password but runs on to 17 bytes, and it must not
    // match.
    QTest::newRow("right then more (over-long)") << QByteArray("pass1234") << QByteArray("pass1234pass1234x") << mismatch;
    QTest::newRow("its beginning") << QByteArray("pass1234") << QByteArray("pass") << mismatch;
    QTest::newRow("16 bytes of CJK") << QByteArray("口令口令口令口令") << QByteArray("口令口令口令口令") << match;
    // An empty password still yields a verifier that matches only an empty typed text.
    QTest::newRow("empty password") << QByteArray() << QByteArray() << match;
}

void TestSealing::verifier()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, typed);
    QFETCH(int, expected);
    // Made at kLeastCost; verifierCarriesItsCost shows that such a verifier still checks correctly
    // but is reported as below cost.
    const std::string v = makeVerifier(str(password), kLeastCost);
    QVERIFY(looksLikeVerifier(v));
    // Longer than any sign-in password, and an older copy comparing texts never matches it.
    QVERIFY(v.size() > 16);
    QCOMPARE(int(checkVerifier(v, str(typed))), expected);
    // Typing the verifier's own text must not match it, since the check hashes what was typed
    // instead of comparing texts.
    QCOMPARE(int(checkVerifier(v, v)), int(VerifierCheck::Mismatch));
    // A password of 4 or more bytes must not appear in the verifier; a shorter one may appear by
    // chance in the encoded text.
    QVERIFY(v.find(str(password)) == std::string::npos || password.size() < 4);
}

void TestSealing::verifierCarriesItsCost()
{
    const std::string cheap = makeVerifier("pw", kLeastCost);
    const std::string full = makeVerifier("pw", kSignInCost);
    // The cost is written into the verifier text, with memory as memBytes divided by 1024 and
    // passes as ops, which is how a check can recover the cost it must use.
    QVERIFY(full.find("m=" + std::to_string(kSignInCost.memBytes / 1024) + ",t=" + std::to_string(kSignInCost.ops))
            != std::string::npos);
    // Each checks at the cost it was made with; the cheaper one is due to be made again.
    QCOMPARE(checkVerifier(cheap, "pw"), VerifierCheck::Match);
    QCOMPARE(checkVerifier(full, "pw"), VerifierCheck::Match);
    // verifierBelowCost reads the cost back from the text: true for the kLeastCost verifier, false
    // for the kSignInCost one.
    QVERIFY(verifierBelowCost(cheap));
    QVERIFY(!verifierBelowCost(full));
    // Two verifiers of one password differ (own salt each).
    QVERIFY(makeVerifier("pw", kLeastCost) != cheap);
}

void TestSealing::malformedVerifiers_data()
{
    QTest::addColumn<QByteArray>("verifier");
    const QByteArray good = QByteArray::fromStdString(makeVerifier("pw", kLeastCost));
    QByteArray changedHash = good;
    // Sets the second-to-last character to 'B' if it was 'A', and to 'A' otherwise, so it always
    // changes while the format stays valid.
    changedHash[changedHash.size() - 2] = changedHash.at(changedHash.size() - 2) == 'A' ? 'B' : 'A';
    QTest::newRow("a plain password") << QByteArray("pw");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("over-long") << good + QByteArray(200, 'A');
    QTest::newRow("cut short") << good.left(good.size() - 10);
    QTest::newRow("NUL inside") << good.left(20) + QByteArray(1, '\0') + good.mid(21);
    QTest::newRow("Argon2i, not Argon2id") << QByteArray(good).replace("$argon2id$", "$argon2i$");
    // This row and the next three depend on the kLeastCost verifier containing the texts "m=8,",
    // "t=1," and "p=1$".
    QTest::newRow("memory cost of 4 TiB") << QByteArray(good).replace("m=8,", "m=4294967296,");
    QTest::newRow("a thousand passes") << QByteArray(good).replace("t=1,", "t=1000,");
    QTest::newRow("two lanes") << QByteArray(good).replace("p=1$", "p=2$");
    // "p=1$" is 4 characters long, so +5 points at the second character after it, which is
    // replaced by the non-base64 '*'.
    QTest::newRow("salt not base64") << QByteArray(good).replace(good.indexOf("p=1$") + 5, 1, "*");
    QTest::newRow("hash changed: a wrong password, not damage") << changedHash;
}

void TestSealing::malformedVerifiers()
{
    QFETCH(QByteArray, verifier);
    // The row is picked by its data tag. Only the changed-hash row counts as a wrong password;
    // every other row must be reported as Malformed.
    const bool hashChanged = QByteArray(QTest::currentDataTag()).startsWith("hash changed");
    QCOMPARE(checkVerifier(str(verifier), "pw"), hashChanged ? VerifierCheck::Mismatch : VerifierCheck::Malformed);
}

// from is replaced by to in the wrapped text. An empty from leaves the text untouched, and "<last
// 4>" cuts the last four characters instead.
void TestSealing::wrappedKey_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<int>("expected");
    const int opened = int(Unwrap::Opened), wrong = int(Unwrap::WrongKey), malformed = int(Unwrap::Malformed);
    QTest::newRow("right password") << QByteArray("pw") << QByteArray() << QByteArray() << opened;
    QTest::newRow("wrong password") << QByteArray("pW") << QByteArray() << QByteArray() << wrong;
    QTest::newRow("empty password") << QByteArray() << QByteArray() << QByteArray() << wrong;
    // A well-formed but different memory cost is parsed and used, which derives a key that does
    // not open the sealed key, so the result is WrongKey rather than Malformed.
    QTest::newRow("cost lowered in the text") << QByteArray("pw") << QByteArray("m=8,") << QByteArray("m=16,") << wrong;
    QTest::newRow("hostile cost") << QByteArray("pw") << QByteArray("m=8,") << QByteArray("m=4294967296,") << malformed;
    QTest::newRow("not ours") << QByteArray("pw") << QByteArray("$vorbel-key$v=1$") << QByteArray("$other$v=1$")
                              << malformed;
    // Removes the first "==" in the wrapped text, which the row name places in the salt.
    QTest::newRow("salt cut short") << QByteArray("pw") << QByteArray("==") << QByteArray() << malformed;
    QTest::newRow("sealed key cut short") << QByteArray("pw") << QByteArray("<last 4>") << QByteArray() << malformed;
}

void TestSealing::wrappedKey()
{
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(int, expected);
    const DataKey key = DataKey::random();
    std::string wrapped = wrapDataKey(key, "pw", kLeastCost);
    // The wrapped text must begin with this header, and the header records the kLeastCost values
    // it was made with.
    QVERIFY(wrapped.rfind("$vorbel-key$v=1$m=8,t=1$", 0) == 0);
    if (from == "<last 4>") {
        wrapped.resize(wrapped.size() - 4);
    } else if (!from.isEmpty()) {
        const auto at = wrapped.find(str(from));
        QVERIFY(at != std::string::npos);
        // Only the first occurrence of from is replaced.
        wrapped.replace(at, static_cast<std::size_t>(from.size()), str(to));
    }
    const UnwrapResult result = unwrapDataKey(wrapped, str(typed));
    QCOMPARE(int(result.outcome), expected);
    // A key is returned exactly when the outcome is Opened.
    QCOMPARE(result.key.has_value(), expected == int(Unwrap::Opened));
    if (result.key)
        QVERIFY(*result.key == key);
}

void TestSealing::rewrapKeepsTheCellsOpen()
{
    const DataKey key = DataKey::random();
    const std::string cell = sealCell(key, "4", Column::Note, "kept");
    const std::string first = wrapDataKey(key, "old", kLeastCost);
    // A password change: open with the old password, wrap again under the new one.
    const UnwrapResult opened = unwrapDataKey(first, "old");
    QVERIFY(opened.key.has_value());
    const std::string second = wrapDataKey(*opened.key, "new", kLeastCost);
    // Wrapping the same key again under another password must give a different text.
    QVERIFY(second != first);
    QCOMPARE(unwrapDataKey(second, "old").outcome, Unwrap::WrongKey);
    const UnwrapResult reopened = unwrapDataKey(second, "new");
    QVERIFY(reopened.key.has_value());
    const auto text = openCell(*reopened.key, "4", Column::Note, cell);
    QVERIFY(text.has_value());
    QCOMPARE(text->view(), std::string_view("kept"));
    // wrappedCost reads the cost back from the wrapped text; the rewrap must record kLeastCost.
    QCOMPARE(wrappedCost(second)->ops, kLeastCost.ops);
    QCOMPARE(wrappedCost(second)->memBytes, kLeastCost.memBytes);
}

void TestSealing::openBook_data()
{
    QTest::addColumn<QByteArray>("verifierPassword");
    QTest::addColumn<QByteArray>("wrapPassword");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<bool>("damageVerifier");
    QTest::addColumn<bool>("damageWrap");
    QTest::addColumn<int>("expected");
    const int opened = int(BookOpening::Opened), wrong = int(BookOpening::WrongPassword),
              damaged = int(BookOpening::Damaged);
    QTest::newRow("right password") << QByteArray("pw") << QByteArray("pw") << QByteArray("pw") << false << false << opened;
    QTest::newRow("wrong password") << QByteArray("pw") << QByteArray("pw") << QByteArray("px") << false << false << wrong;
    QTest::newRow("verifier damaged") << QByteArray("pw") << QByteArray("pw") << QByteArray("pw") << true << false
                                      << damaged;
    QTest::newRow("wrapped key damaged") << QByteArray("pw") << QByteArray("pw") << QByteArray("pw") << false << true
                                         << damaged;
    // The verifier accepts "pw", but the key was wrapped under "other" and will not unwrap, so the
    // book counts as Damaged rather than as a wrong password.
    QTest::newRow("key wrapped under another password") << QByteArray("pw") << QByteArray("other") << QByteArray("pw")
                                                        << false << false << damaged;
    // A wrong password is told as such though the key would not open either.
    QTest::newRow("wrong password, wrapped key damaged") << QByteArray("pw") << QByteArray("pw") << QByteArray("px")
                                                         << false << true << wrong;
}

void TestSealing::openBook()
{
    QFETCH(QByteArray, verifierPassword);
    QFETCH(QByteArray, wrapPassword);
    QFETCH(QByteArray, typed);
    QFETCH(bool, damageVerifier);
    QFETCH(bool, damageWrap);
    QFETCH(int, expected);
    const DataKey key = DataKey::random();
    std::string verifier = makeVerifier(str(verifierPassword), kLeastCost);
    std::string wrapped = wrapDataKey(key, str(wrapPassword), kLeastCost);
    if (damageVerifier)
        verifier.resize(verifier.size() - 8);
    if (damageWrap)
        wrapped.replace(wrapped.size() - 8, 4, "****");
    const OpenedBook book = accounts::openBook(verifier, wrapped, str(typed));
    QCOMPARE(int(book.outcome), expected);
    QCOMPARE(book.key.has_value(), expected == int(BookOpening::Opened));
    if (book.key) {
        QVERIFY(*book.key == key);
        // keyCheck gives the same value for equal keys.
        QCOMPARE(keyCheck(*book.key), keyCheck(key));
    }
    // It also gives different values for two separately generated keys.
    QVERIFY(keyCheck(key) != keyCheck(DataKey::random()));
}

void TestSealing::secureBufferMoves()
{
    SecureBuffer a(8);
    // Copies the 8 digits without a terminating NUL, which fills the buffer exactly.
    std::copy_n("12345678", 8, a.data());
    const unsigned char* where = a.data();
    SecureBuffer b(std::move(a));
    // The move constructor hands over the same storage, so the data pointer is unchanged.
    QCOMPARE(b.data(), where);
    QCOMPARE(b.view(), std::string_view("12345678"));
    // The moved-from buffer reports itself empty.
    QVERIFY(a.empty());
    SecureBuffer c(3);
    // Move assignment replaces the 3-byte buffer's contents with the moved 8 bytes.
    c = std::move(b);
    QCOMPARE(c.view(), std::string_view("12345678"));
    // A buffer made with size 0 is empty.
    QVERIFY(SecureBuffer(0).empty());
}

// Runs the tests without a GUI application object. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSealing)
#include "tst_sealing.moc"
