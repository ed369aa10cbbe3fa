// SPDX-License-Identifier: GPL-3.0-or-later
// Protected books through the account core, on real stores, checked in the stock sqlcipher shell's
// dump: what it must not hold, and what must stay as it was.
#include "accounts/protection.h"
#include "store/protected_statements.h"
#include "tests/support/protection.h"

#include <QRegularExpression>
#include <QTest>

using accounts::Outcome;
using testsupport::ProgramDir;

// Registering Outcome as a metatype lets it serve as a QTest data column and be read back with
// QFETCH in damage, tampering and changedOutside.
Q_DECLARE_METATYPE(accounts::Outcome)

namespace {

// The accounts functions take std::string, so texts built as QString are converted through
// toStdString, which gives UTF-8.
std::string s(const QString& q)
{
    return q.toStdString();
}

// The six texts run account, password, note for entry 1 and then the same for entry 2. The last
// note is not ASCII, so sealing and opening of multi-byte text is checked too.
// earlierFormatMovesAtPasswordChange picks a text by (number-1)*3 + column-1; number 2, column 3
// gives index 5, "second note 备注".
const QStringList kAliceTexts{"alice-mail", "Mail-Pw-7731", "private note one", "alice-bank", "Bank-Pw-9012",
                              "second note 备注"};

// alice (to be protected, password "Secret-Alice-16") with two entries; bob, plain, beside her.
struct Store {
    // The program directory holds the store file; tests write to it directly through dir.exec,
    // bypassing the account core.
    ProgramDir dir;
    // The connection the account core works through. It is opened only after every row below has
    // been written.
    store::Connection c;
    // alice's entries get numbers 1 and 2 and bob's gets 1, in the order they are added;
    // kAliceListed and the bob checks depend on that numbering.
    Store()
    {
        dir.addUser("alice", "Secret-Alice-16");
        dir.addEntry("alice", kAliceTexts[0], kAliceTexts[1], kAliceTexts[2]);
        dir.addEntry("alice", kAliceTexts[3], kAliceTexts[4], kAliceTexts[5]);
        dir.addUser("bob", "bob-pw");
        dir.addEntry("bob", "bob-mail", "bob-secret", "bob note");
        // Opening comes last, so the connection sees the users and entries already in place.
        c.open(dir.storePath(), store::kDatabasePassword);
    }
    // Each entry becomes "number|account|password|note". A listing that fails (Damaged or
    // Unreadable) carries no entries, so it yields an empty list.
    QStringList list(const std::string& user)
    {
        QStringList out;
        for (const accounts::Entry& e : accounts::listEntries(c, user).entries)
            out << QString::fromStdString(e.number + "|" + e.account + "|" + e.password + "|" + e.note);
        return out;
    }
};

// The dump's lines that concern bob: his user row and his table.
QStringList bobLines(const QString& dump)
{
    // bob's rows and table: a sealed text of alice's may hold "bob" by chance, but only after
    // another letter of its alphabet, never at the start of a word of the dump.
    return dump.split('\n').filter(QRegularExpression(QStringLiteral("(^|[ '\"(])bob")));
}

// What the dump holds of alice's secrets (none is the goal).
QStringList secretsIn(const QString& dump, const QString& password)
{
    // Texts are collected in kAliceTexts order, then the password; an empty result means nothing
    // leaked.
    QStringList found;
    // The password is searched as a seventh text, so a caller can pass the current one, for
    // example "New-Alice-Pw" after a change.
    for (const QString& text : kAliceTexts + QStringList{password})
        if (dump.contains(text))
            found << text;
    return found;
}

// These are the lines Store::list must give for alice when her book opens as it was made. damage
// rebuilds an Entry from the line at index row-1.
const QStringList kAliceListed{"1|alice-mail|Mail-Pw-7731|private note one", "2|alice-bank|Bank-Pw-9012|second note 备注"};

}  // namespace

// Each private slot is one QTest test; a slot ending in _data supplies the rows for the slot of
// the same name.
class TestProtection : public QObject {
    Q_OBJECT

private slots:
    // This runs once before every test. Setting the least sealing cost keeps every protect,
    // sign-in and password change fast enough for the many rows below.
    void initTestCase() { accounts::setSealingCost(accounts::kLeastCost); }
    // signOut takes no connection, so the opened key is process-wide state. Dropping it after
    // every test and row stops one row's sign-in from opening the next row's book.
    void cleanup() { accounts::signOut(); }
    void journeys_data();
    void journeys();
    void entryActions();
    void damage_data();
    void damage();
    void refusals();
    void deletingTheUserTakesTheKey();
    void tampering_data();
    void tampering();
    void protectAsksANewPassword();
    void oneSpoiltCellCostsOneEntry();
    void keysTableNameIsReserved();
    void changedOutside_data();
    void changedOutside();
    void earlierFormatMovesAtPasswordChange();
};

// The five ways alice's book reaches its end state; sealedAtEnd in the data tells which end checks
// apply.
enum class Journey { Protect, Create, ProtectThenPassword, ProtectThenUnprotect, ProtectTwice };
Q_DECLARE_METATYPE(Journey)

void TestProtection::journeys_data()
{
    QTest::addColumn<Journey>("journey");
    // When true, the dump must hold none of alice's texts or passwords. When false, the dump must
    // equal the store before the journey byte for byte.
    QTest::addColumn<bool>("sealedAtEnd");
    QTest::newRow("protect") << Journey::Protect << true;
    QTest::newRow("useradd --protected") << Journey::Create << true;
    QTest::newRow("protect, then a password change") << Journey::ProtectThenPassword << true;
    QTest::newRow("protect, then unprotect") << Journey::ProtectThenUnprotect << false;
    // The second protectUser must still return Done, yet leave the dump exactly as the first one
    // did.
    QTest::newRow("protect twice: the second changes nothing") << Journey::ProtectTwice << true;
}

void TestProtection::journeys()
{
    QFETCH(Journey, journey);
    QFETCH(bool, sealedAtEnd);
    Store st;
    // This baseline is taken before any change. It must show the plain password, so its absence
    // afterwards proves it was removed and not merely never there.
    const QString before = testsupport::dump(st.dir);
    QVERIFY(before.contains("Secret-Alice-16"));
    // This tracks alice's current password; only the password-change journey replaces it.
    QString password = "Secret-Alice-16";

    switch (journey) {
    case Journey::Protect:
        // With three arguments, protectUser keeps the same password. protectAsksANewPassword
        // covers the four-argument form.
        QCOMPARE(accounts::protectUser(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
        break;
    case Journey::Create:
        // carol is protected from creation. She must sign in before adding, because an unopened
        // book refuses entry actions (see refusals).
        QCOMPARE(accounts::createProtectedUser(st.c, "carol", "Carol-Pw-4410", "Carol-Pw-4410").outcome, Outcome::Done);
        QCOMPARE(accounts::checkSignIn(st.c, "carol", "Carol-Pw-4410"), Outcome::Done);
        QCOMPARE(accounts::addEntry(st.c, "carol", "carol-account", "carol-secret", "carol note").outcome, Outcome::Done);
        QVERIFY(!testsupport::dump(st.dir).contains("Carol-Pw-4410"));
        QVERIFY(!testsupport::dump(st.dir).contains("carol-secret"));
        QCOMPARE(st.list("carol"), QStringList{"1|carol-account|carol-secret|carol note"});
        // alice is protected as well, so the common sealed-end checks below apply to this journey
        // too.
        QCOMPARE(accounts::protectUser(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
        break;
    case Journey::ProtectThenPassword:
        QCOMPARE(accounts::protectUser(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
        // Signing in opens alice's key, which setPassword needs; without it the change returns
        // Unreadable.
        QCOMPARE(accounts::checkSignIn(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
        QCOMPARE(accounts::setPassword(st.c, "alice", "New-Alice-Pw", "New-Alice-Pw"), Outcome::Done);
        password = "New-Alice-Pw";
        // After the change, the old password must not survive anywhere in the file, sealed or not.
        QVERIFY(!testsupport::dump(st.dir).contains("Secret-Alice-16"));
        break;
    case Journey::ProtectThenUnprotect:
        QCOMPARE(accounts::protectUser(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
        // A wrong password is refused with WrongPassword before anything is written; the
        // byte-for-byte check below would catch a partial write.
        QCOMPARE(accounts::unprotectUser(st.c, "alice", "wrong"), Outcome::WrongPassword);
        QCOMPARE(accounts::unprotectUser(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
        break;
    case Journey::ProtectTwice: {
        QCOMPARE(accounts::protectUser(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
        const QString once = testsupport::dump(st.dir);
        QCOMPARE(accounts::protectUser(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
        // A repeated protect writes nothing at all, not even a fresh seal of the same texts.
        QCOMPARE(testsupport::dump(st.dir), once);
        break;
    }
    }

    // This is the final state every journey is judged by.
    const QString after = testsupport::dump(st.dir);
    // bob beside is stored exactly as before, whatever happened to alice's book.
    QCOMPARE(bobLines(after), bobLines(before));
    // bob's book must still open and list through the core, not only look the same in the dump.
    QCOMPARE(st.list("bob"), QStringList{"1|bob-mail|bob-secret|bob note"});
    if (sealedAtEnd) {
        QCOMPARE(secretsIn(after, password), QStringList());
        // The original password is checked too, because after a password change it must be gone as
        // well.
        QCOMPARE(secretsIn(after, "Secret-Alice-16"), QStringList());
        QVERIFY(accounts::isProtected(st.c, "alice").on);
    } else {
        QCOMPARE(after, before);  // unprotected: byte for byte the store it was
        // isProtected returns a result whose on field tells whether the book is sealed.
        QVERIFY(!accounts::isProtected(st.c, "alice").on);
    }
    // The book opens with the password and lists as it was; numbers stay plain.
    accounts::signOut();
    // A password one character short must be refused, so a prefix match does not open the book.
    QCOMPARE(accounts::checkSignIn(st.c, "alice", "Secret-Alice-1"), Outcome::WrongPassword);
    QCOMPARE(accounts::checkSignIn(st.c, "alice", s(password)), Outcome::Done);
    // Whatever the journey, the opened texts and their numbers match what Store wrote.
    QCOMPARE(st.list("alice"), kAliceListed);
    // dir.entries reads alice's stored values without the core. Two items are expected, and in a
    // sealed book each begins with the sealed-text prefix.
    QCOMPARE(st.dir.entries("alice").size(), 2);
    if (sealedAtEnd) {
        for (const QString& raw : st.dir.entries("alice"))
            QVERIFY(raw.startsWith("vorbel-sealed:"));
    }
}

// Every entry action works on a protected book as on a plain one, and seals what it writes.
void TestProtection::entryActions()
{
    Store st;
    // The support helper protects through the directory, not through st.c. This process has not
    // opened the key, so a sign-in follows.
    QVERIFY(testsupport::protectUser(st.dir, "alice", "Secret-Alice-16"));
    QCOMPARE(accounts::checkSignIn(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
    const accounts::Added added = accounts::addEntry(st.c, "alice", "new-account", "New-Secret-1", "new note");
    QCOMPARE(added.outcome, Outcome::Done);
    // With entries 1 and 2 present, the new entry takes the next number, 3.
    QCOMPARE(added.number, std::string("3"));
    // first matches entry 1 as it is stored, so actions that check the listed entry accept it.
    const accounts::Entry first{"1", "alice-mail", "Mail-Pw-7731", "private note one"};
    // The listed-entry check compares the opened texts.
    const accounts::Entry stale{"1", "alice-mail", "not what is stored", "private note one"};
    // Only the password differs from the stored one, so the change is refused with
    // ChangedMeanwhile. Entry 1 stays as it was, which the next call relies on.
    QCOMPARE(accounts::changeEntry(st.c, "alice", stale, "x", "y", "z"), Outcome::ChangedMeanwhile);
    // An empty note is accepted; it shows as the trailing empty field in the listing below.
    QCOMPARE(accounts::changeEntry(st.c, "alice", first, "changed-account", "Changed-Secret", ""), Outcome::Done);
    // Deleting also needs the entry's opened texts, here the second entry as Store made it.
    QCOMPARE(accounts::deleteEntry(st.c, "alice", {"2", "alice-bank", "Bank-Pw-9012", "second note 备注"}),
             Outcome::Done);
    // Deleting entry 2 leaves entry 3 with its number; nothing is renumbered.
    QCOMPARE(st.list("alice"), (QStringList{"1|changed-account|Changed-Secret|", "3|new-account|New-Secret-1|new note"}));
    const QString dump = testsupport::dump(st.dir);
    // Every text written after protection must be sealed. QVERIFY2 names the text found, if any.
    for (const char* text : {"changed-account", "Changed-Secret", "new-account", "New-Secret-1", "new note"})
        QVERIFY2(!dump.contains(text), text);
    QCOMPARE(accounts::deleteAllEntries(st.c, "alice"), Outcome::Done);
    QCOMPARE(st.list("alice"), QStringList());
    // Once the book is empty, numbering starts again at 1.
    QCOMPARE(accounts::addEntry(st.c, "alice", "again", "pw", "").number, std::string("1"));
}

// The first five harms touch entry cells and leave sign-in working. The last three touch the
// verifier, the wrapped key and the key check, and make sign-in report Damaged.
enum class Harm { CellsSwappedBetweenRows, CellsSwappedBetweenColumns, CellChanged, PlainText, Null, Verifier,
                  WrappedKey, KeyCheck };
Q_DECLARE_METATYPE(Harm)

void TestProtection::damage_data()
{
    QTest::addColumn<Harm>("harm");
    QTest::addColumn<Outcome>("signIn");
    QTest::addColumn<int>("row");  // the entry harmed
    // The number of the entry whose opened texts are then used to try a change and a delete. It is
    // 0 where sign-in fails and the entry is never used.
    QTest::newRow("passwords of two rows swapped") << Harm::CellsSwappedBetweenRows << Outcome::Done << 2;
    QTest::newRow("account and password swapped") << Harm::CellsSwappedBetweenColumns << Outcome::Done << 1;
    QTest::newRow("one character of a cell changed") << Harm::CellChanged << Outcome::Done << 2;
    QTest::newRow("a plain text put in") << Harm::PlainText << Outcome::Done << 1;
    QTest::newRow("a cell emptied (NULL)") << Harm::Null << Outcome::Done << 2;
    QTest::newRow("verifier damaged") << Harm::Verifier << Outcome::Damaged << 0;
    QTest::newRow("wrapped key damaged") << Harm::WrappedKey << Outcome::Damaged << 0;
    QTest::newRow("key check of another key") << Harm::KeyCheck << Outcome::Damaged << 0;
}

// A sealed text that does not open is damage: nothing listed, nothing written.
void TestProtection::damage()
{
    QFETCH(Harm, harm);
    QFETCH(Outcome, signIn);
    QFETCH(int, row);
    Store st;
    QVERIFY(testsupport::protectUser(st.dir, "alice", "Secret-Alice-16"));
    // The SQL for the harm is chosen by a lambda that is called at once, so sql can be const.
    const QString sql = [&] {
        switch (harm) {
        case Harm::CellsSwappedBetweenRows:
            // 3-alice.ID maps ID 1 to 2 and 2 to 1, so the two rows trade password cells. Each is
            // still a whole sealed text, yet it is expected not to open in the other row.
            return QStringLiteral("update alice set 口令=(select 口令 from alice where ID=3-alice.ID)");
        case Harm::CellsSwappedBetweenColumns:
            // Within entry 1, the account and password cells trade places; a sealed text in the
            // wrong column is expected not to open.
            return QStringLiteral("update alice set 口令=用户名, 用户名=口令 where ID=1");
        case Harm::CellChanged:
            // The 31st character of entry 2's note becomes 'B' if it was 'A', and 'A' otherwise.
            // Exactly one character differs and the length stays the same.
            return QStringLiteral("update alice set 备注=substr(备注,1,30)||(case substr(备注,31,1) when 'A' then 'B' "
                                  "else 'A' end)||substr(备注,32) where ID=2");
        case Harm::PlainText:
            // A plain text where a sealed one belongs counts as damage, not as an entry.
            return QStringLiteral("update alice set 备注='plain' where ID=1");
        case Harm::Null:
            // A NULL cell also counts as damage in a sealed book.
            return QStringLiteral("update alice set 用户名=NULL where ID=2");
        case Harm::Verifier:
            // The verifier is cut to its first 40 characters. The expected outcome is Damaged,
            // never WrongPassword, even though the password given is right.
            return QStringLiteral("update management set password1=substr(password1,1,40) where username='alice'");
        case Harm::WrappedKey:
            // Characters 61 to 64 of the wrapped key are replaced with 'AAAA'; the rest is kept.
            return QStringLiteral("update management_keys set wrapped=substr(wrapped,1,60)||'AAAA'||substr(wrapped,65)");
        case Harm::KeyCheck:
            // The key check is replaced with a fixed text; sign-in is expected to report Damaged.
            return QStringLiteral("update management_keys set keycheck='AAAAAAAAAAAAAAAAAAAAAA=='");
        }
        // Reached only for a value outside the enum.
        return QString();
    }();
    // exec writes straight to the store file, outside the account core.
    QVERIFY(st.dir.exec(sql));
    // Every refused action below must leave the file exactly in this state.
    const QString harmed = testsupport::dump(st.dir);

    QCOMPARE(accounts::checkSignIn(st.c, "alice", "Secret-Alice-16"), signIn);
    if (signIn == Outcome::Done) {
        // The strict listing refuses the whole book; it does not list the entries that still open.
        QCOMPARE(accounts::listEntries(st.c, "alice").outcome, Outcome::Damaged);
        QCOMPARE(accounts::listEntries(st.c, "alice").entries.size(), std::size_t{0});
        // The harmed entry is rebuilt with the texts it had, just as a caller holding the earlier
        // listing would pass it.
        const QStringList shown = kAliceListed.at(row - 1).split('|');
        const accounts::Entry entry{s(shown[0]), s(shown[1]), s(shown[2]), s(shown[3])};
        QCOMPARE(accounts::changeEntry(st.c, "alice", entry, "a", "b", "c"), Outcome::Damaged);
        QCOMPARE(accounts::deleteEntry(st.c, "alice", entry), Outcome::Damaged);
        QCOMPARE(testsupport::dump(st.dir), harmed);
    }
    // Unprotecting a damaged book writes nothing either.
    const QString now = testsupport::dump(st.dir);
    // The correct password does not help. Unprotecting without a lost-entries list refuses a
    // damaged book (compare oneSpoiltCellCostsOneEntry).
    QCOMPARE(accounts::unprotectUser(st.c, "alice", "Secret-Alice-16"), Outcome::Damaged);
    QCOMPARE(testsupport::dump(st.dir), now);
}

void TestProtection::refusals()
{
    Store st;
    // The four refusals and the plain unprotect below must leave this dump untouched.
    const QString before = testsupport::dump(st.dir);
    QCOMPARE(accounts::protectUser(st.c, "alice", "wrong"), Outcome::WrongPassword);
    QCOMPARE(accounts::protectUser(st.c, "alice", ""), Outcome::EmptyPassword);
    // A user the store lacks yields NoSuchUser, whatever the password.
    QCOMPARE(accounts::protectUser(st.c, "carol", "x"), Outcome::NoSuchUser);
    // Unprotecting a book that is already plain reports Done but writes nothing, which the next
    // check confirms.
    QCOMPARE(accounts::unprotectUser(st.c, "bob", "bob-pw"), Outcome::Done);  // plain already
    QCOMPARE(testsupport::dump(st.dir), before);

    // The support helper protects without opening the key in this process, so the book counts as
    // unopened.
    QVERIFY(testsupport::protectUser(st.dir, "alice", "Secret-Alice-16"));
    // Not opened in this process: no entry action, no password change.
    QCOMPARE(accounts::listEntries(st.c, "alice").outcome, Outcome::Unreadable);
    QCOMPARE(accounts::addEntry(st.c, "alice", "a", "p", "n").outcome, Outcome::Unreadable);
    // A password change is refused too, because re-sealing needs the opened key.
    QCOMPARE(accounts::setPassword(st.c, "alice", "x", "x"), Outcome::Unreadable);
    // A wrong password at sign-in opens nothing; another user's sign-in forgets the key.
    QCOMPARE(accounts::checkSignIn(st.c, "alice", "Secret-Alice-1"), Outcome::WrongPassword);
    // A failed sign-in leaves the book closed.
    QCOMPARE(accounts::listEntries(st.c, "alice").outcome, Outcome::Unreadable);
    QCOMPARE(accounts::checkSignIn(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
    QCOMPARE(accounts::checkSignIn(st.c, "bob", "bob-pw"), Outcome::Done);
    // bob's sign-in replaced alice's opened key, so only one user's book is open at a time.
    QCOMPARE(accounts::listEntries(st.c, "alice").outcome, Outcome::Unreadable);
    // The administration window's check opens the book for the password change that follows.
    QCOMPARE(accounts::checkPassword(st.c, "alice", "nope"), Outcome::WrongPassword);
    // checkPassword opens the key as checkSignIn does, which lets the setPassword that follows
    // re-seal.
    QCOMPARE(accounts::checkPassword(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
    QCOMPARE(accounts::setPassword(st.c, "alice", "Admin-Set-Pw", "Admin-Set-Pw"), Outcome::Done);
    // The new password and all of alice's texts stay out of the file.
    QCOMPARE(secretsIn(testsupport::dump(st.dir), "Admin-Set-Pw"), QStringList());
    // An older copy compares texts: the verifier is no password one can type.
    QVERIFY(st.dir.storedPassword("alice").size() > 16);
}

void TestProtection::deletingTheUserTakesTheKey()
{
    Store st;
    QVERIFY(testsupport::protectUser(st.dir, "alice", "Secret-Alice-16"));
    // Deleting needs no sign-in; the user's table and key go whether or not the book was opened.
    QCOMPARE(accounts::deleteUser(st.c, "alice"), Outcome::Done);
    QVERIFY(!st.dir.tableExists("alice"));
    // No quoted 'alice' remains in the dump, so her management row and key row are gone as well as
    // her table.
    QVERIFY(!testsupport::dump(st.dir).contains("'alice'"));
    // A new alice is a plain user like any other.
    QCOMPARE(accounts::createUser(st.c, "alice", "pw2", "pw2").outcome, Outcome::Done);
    QCOMPARE(accounts::checkSignIn(st.c, "alice", "pw2"), Outcome::Done);
    QVERIFY(!accounts::isProtected(st.c, "alice").on);
}

// Each value rewrites the rows that make alice's book protected: her mark in management and her
// row in management_keys.
enum class Tamper { KeyRowRemoved, MarkRemoved, MarkAndKeyRowRemoved, KeyRowOfAnotherUser, CostPastCap,
                    CostChangedInMark, OldKeyRowsPutBack };
Q_DECLARE_METATYPE(Tamper)

void TestProtection::tampering_data()
{
    QTest::addColumn<Tamper>("tamper");
    QTest::addColumn<bool>("midSession");  // done while alice is signed in, between her actions
    QTest::addColumn<Outcome>("write");    // her next add and password change
    QTest::addColumn<Outcome>("signIn");   // a fresh sign-in afterwards
    QTest::addColumn<Outcome>("listing");  // her listing after that sign-in, when it is Done
    // midSession rows tamper while alice is signed in, so her next writes must notice the change.
    // The other rows sign out first, so their writes meet a closed book.
    QTest::newRow("key row removed") << Tamper::KeyRowRemoved << true << Outcome::Damaged << Outcome::Damaged
                                     << Outcome::Done;
    QTest::newRow("mark removed (plain password put back)")
        << Tamper::MarkRemoved << true << Outcome::Damaged << Outcome::Damaged << Outcome::Done;
    // The plain password put back signs in, but sealed texts in a plain book are damage, not entries.
    QTest::newRow("mark and key row removed") << Tamper::MarkAndKeyRowRemoved << true << Outcome::Damaged
                                              << Outcome::Done << Outcome::Damaged;
    QTest::newRow("key row moved from another user")
        << Tamper::KeyRowOfAnotherUser << false << Outcome::Damaged << Outcome::Damaged << Outcome::Done;
    QTest::newRow("cost past the cap") << Tamper::CostPastCap << false << Outcome::Damaged << Outcome::Damaged
                                       << Outcome::Done;
    QTest::newRow("cost changed in the mark alone")
        << Tamper::CostChangedInMark << false << Outcome::Damaged << Outcome::Damaged << Outcome::Done;
    // The mark and key row from before a password change open with the old password, but the cells
    // are sealed under the new key, so the listing is Damaged.
    QTest::newRow("mark and key row of before a password change put back")
        << Tamper::OldKeyRowsPutBack << false << Outcome::Done << Outcome::Done << Outcome::Damaged;
}

// What a writer of the file may do to the rows that make a book protected: never plain text written,
// never "wrong password" for damage, and nothing written once it is seen.
void TestProtection::tampering()
{
    QFETCH(Tamper, tamper);
    QFETCH(bool, midSession);
    QFETCH(Outcome, write);
    QFETCH(Outcome, signIn);
    QFETCH(Outcome, listing);
    Store st;
    QVERIFY(testsupport::protectUser(st.dir, "alice", "Secret-Alice-16"));
    // carol is protected with the same password. Swapping rows between the two users must still
    // fail, and her book must come through untouched.
    QCOMPARE(accounts::createProtectedUser(st.c, "carol", "Secret-Alice-16", "Secret-Alice-16").outcome, Outcome::Done);
    QCOMPARE(accounts::checkSignIn(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
    // alice's mark from before any tampering, kept so OldKeyRowsPutBack can restore it.
    const QString mark = st.dir.storedPassword("alice");
    // The SQL text becomes the failure message. QVERIFY2 returns only from the lambda, so the
    // switch goes on after a failed statement.
    const auto sql = [&](const QString& text) { QVERIFY2(st.dir.exec(text), qPrintable(text)); };
    // This copies alice's key row into a side table, so it can be put back after the password
    // change; only OldKeyRowsPutBack runs it.
    const QString oldKeyRow = QStringLiteral(
        "create table saved as select * from management_keys where username='alice'");
    switch (tamper) {
    case Tamper::KeyRowRemoved:
        sql("delete from management_keys where username='alice'");
        break;
    case Tamper::MarkRemoved:
        // Both password columns get the plain password, as an unprotected user's row stores it;
        // the key row and sealed cells stay.
        sql("update management set password1='Secret-Alice-16', password2='Secret-Alice-16' where username='alice'");
        break;
    case Tamper::MarkAndKeyRowRemoved:
        sql("delete from management_keys where username='alice'");
        sql("update management set password1='Secret-Alice-16', password2='Secret-Alice-16' where username='alice'");
        break;
    case Tamper::KeyRowOfAnotherUser:
        // Both key-row fields and the verifier come from carol. Her password is the same, so only
        // a check tied to the user can refuse them.
        sql("update management_keys set (wrapped, keycheck)=(select wrapped, keycheck from management_keys where "
            "username='carol') where username='alice'");
        sql("update management set password1=(select password1 from management where username='carol') where "
            "username='alice'");
        break;
    case Tamper::CostPastCap:
        // The cost text is rewritten the same way in both the mark and the wrapped key, so the two
        // still agree with each other.
        sql("update management set password1=replace(password1, 'm=8,', 'm=4194304,') where username='alice'");
        sql("update management_keys set wrapped=replace(wrapped, 'm=8,', 'm=4194304,') where username='alice'");
        break;
    case Tamper::CostChangedInMark:
        // Only the mark changes; the key row keeps 't=1$', so the two disagree.
        sql("update management set password1=replace(password1, 't=1$', 't=2$') where username='alice'");
        break;
    case Tamper::OldKeyRowsPutBack:
        // The key row must be saved before the change, because setPassword replaces it.
        sql(oldKeyRow);
        QCOMPARE(accounts::setPassword(st.c, "alice", "New-Alice-Pw", "New-Alice-Pw"), Outcome::Done);
        QCOMPARE(accounts::addEntry(st.c, "alice", "after-change", "After-Pw-1", "").outcome, Outcome::Done);
        // Every cell was sealed again under a new key.
        for (const QString& cell : st.dir.entries("alice"))
            QVERIFY(cell.startsWith("vorbel-sealed:2$"));
        // The old mark and the old key row go back together, so they agree with each other and
        // with the old password, but not with the cells.
        sql("update management set password1='" + mark + "', password2='" + mark + "' where username='alice'");
        sql("update management_keys set (wrapped, keycheck)=(select wrapped, keycheck from saved) where username='alice'");
        // The side table is dropped so the dumps compared below hold no copy of the old key row.
        sql("drop table saved");
        break;
    }
    // With the key closed, the writes below must be refused as Unreadable, whatever the harm.
    if (!midSession)
        accounts::signOut();
    const QString harmed = testsupport::dump(st.dir);
    // This runs for mid-session rows, which expect the row's write outcome, and for signed-out
    // rows not expecting Done, which expect Unreadable.
    if (midSession || write != Outcome::Done) {
        QCOMPARE(accounts::addEntry(st.c, "alice", "added-later", "Added-Pw-1", "").outcome,
                 midSession ? write : Outcome::Unreadable);
        QCOMPARE(accounts::setPassword(st.c, "alice", "Another-Pw", "Another-Pw"), midSession ? write : Outcome::Unreadable);
        // Refused writes, including a refused password change, leave the file as it was.
        QCOMPARE(testsupport::dump(st.dir), harmed);
    }
    // A fresh sign-in shows how the tampered rows look to someone opening the book anew.
    accounts::signOut();
    QCOMPARE(accounts::checkSignIn(st.c, "alice", "Secret-Alice-16"), signIn);
    if (signIn == Outcome::Done)
        QCOMPARE(accounts::listEntries(st.c, "alice").outcome, listing);
    // Signing in and listing do not write either, even after damage is found.
    QCOMPARE(testsupport::dump(st.dir), harmed);
    // The text of the refused entry must never reach the file in plain.
    QVERIFY(!testsupport::dump(st.dir).contains("Added-Pw-1"));
    // carol's book, under the same password, is untouched by all of it.
    QCOMPARE(accounts::checkSignIn(st.c, "carol", "Secret-Alice-16"), Outcome::Done);
    QCOMPARE(accounts::listEntries(st.c, "carol").outcome, Outcome::Done);
}

// protect with a new password: the current one has lain in the file in plain text.
void TestProtection::protectAsksANewPassword()
{
    Store st;
    const QString before = testsupport::dump(st.dir);
    // With four arguments, the first is the current password and the second the new one. A new
    // password equal to the current one is refused with SamePassword.
    QCOMPARE(accounts::protectUser(st.c, "alice", "Secret-Alice-16", "Secret-Alice-16"), Outcome::SamePassword);
    // The current password is checked even when the new one is acceptable.
    QCOMPARE(accounts::protectUser(st.c, "alice", "wrong", "Brand-New-Pw"), Outcome::WrongPassword);
    QCOMPARE(accounts::protectUser(st.c, "alice", "Secret-Alice-16", ""), Outcome::EmptyPassword);
    // None of the three refusals wrote anything.
    QCOMPARE(testsupport::dump(st.dir), before);
    QCOMPARE(accounts::protectUser(st.c, "alice", "Secret-Alice-16", "Brand-New-Pw"), Outcome::Done);
    // Only the new password opens the book now; the old one, stored in plain until now, is
    // refused.
    QCOMPARE(accounts::checkSignIn(st.c, "alice", "Secret-Alice-16"), Outcome::WrongPassword);
    QCOMPARE(accounts::checkSignIn(st.c, "alice", "Brand-New-Pw"), Outcome::Done);
    QCOMPARE(st.list("alice"), kAliceListed);
    // The new password is absent from the file, as are all the texts.
    QCOMPARE(secretsIn(testsupport::dump(st.dir), "Brand-New-Pw"), QStringList());
}

// A listing that goes on past a spoilt entry, and an unprotect that salvages what opens.
void TestProtection::oneSpoiltCellCostsOneEntry()
{
    Store st;
    QVERIFY(testsupport::protectUser(st.dir, "alice", "Secret-Alice-16"));
    // This is the same single-character change as the CellChanged harm, made on entry 2's note.
    QVERIFY(st.dir.exec("update alice set 备注=substr(备注,1,30)||(case substr(备注,31,1) when 'A' then 'B' else 'A' "
                        "end)||substr(备注,32) where ID=2"));
    QCOMPARE(accounts::checkSignIn(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
    // A reader that keeps the number of each entry handed to it. The number is converted using its
    // explicit size.
    struct Numbers : accounts::EntryReader {
        QStringList listed;
        void row(const accounts::EntryView& e) override { listed << QString::fromUtf8(e.number.data(), int(e.number.size())); }
    } numbers;
    std::vector<std::string> spoilt;
    // This overload goes on past an entry that does not open, reports its number in spoilt, and
    // returns Done.
    QCOMPARE(accounts::listEntries(st.c, "alice", numbers, spoilt), Outcome::Done);
    QCOMPARE(numbers.listed, QStringList{"1"});
    QCOMPARE(spoilt, std::vector<std::string>{"2"});
    // The other entries still change; the whole book stays refused where nothing may be lost.
    QCOMPARE(accounts::changeEntry(st.c, "alice", {"1", "alice-mail", "Mail-Pw-7731", "private note one"}, "a", "b", "c"),
             Outcome::Done);
    // Without a place to report lost entries, unprotect refuses, so nothing is dropped silently.
    QCOMPARE(accounts::unprotectUser(st.c, "alice", "Secret-Alice-16"), Outcome::Damaged);
    std::vector<std::string> lost;
    // With the lost list given, unprotect goes through, names entry 2 as lost, and leaves only
    // what opened.
    QCOMPARE(accounts::unprotectUser(st.c, "alice", "Secret-Alice-16", &lost), Outcome::Done);
    QCOMPARE(lost, std::vector<std::string>{"2"});
    // After unprotect, the same password still signs in.
    QCOMPARE(accounts::checkSignIn(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
    QCOMPARE(st.list("alice"), QStringList{"1|a|b|c"});
    // The book is fully plain now; no sealed-text prefix remains.
    QVERIFY(!testsupport::dump(st.dir).contains("vorbel-sealed:"));
}

void TestProtection::keysTableNameIsReserved()
{
    // The keys table's own name cannot become a user name, since each user's entries live in a
    // table of that user's name.
    QCOMPARE(store::checkNewUserName(store::sql::kKeysTable), store::NameCheck::Reserved);
    // The check ignores case.
    QCOMPARE(store::checkNewUserName("Management_Keys"), store::NameCheck::Reserved);
    // Only the whole name is reserved; a name that is one letter shorter passes.
    QCOMPARE(store::checkNewUserName("management_key"), store::NameCheck::Ok);
}

// Each value changes alice's rows, or the list held in her key check, from outside the account
// core, after she has one changed entry and one deleted entry.
enum class Outside { CellPutBack, RowPutBack, RowRemoved, RowDoubled, DeletedPutBack, RowOfAnotherUser, ListRemoved,
                     ListPutBack, IdentityAndCellsPutBack };
Q_DECLARE_METATYPE(Outside)

void TestProtection::changedOutside_data()
{
    QTest::addColumn<Outside>("outside");
    QTest::addColumn<QString>("user");         // whose listing is looked at
    QTest::addColumn<Outcome>("listing");      // with the lists of the told
    QTest::addColumn<QStringList>("listed");   // numbers
    QTest::addColumn<QStringList>("changed");  // told as changed outside
    QTest::addColumn<QStringList>("spoilt");
    QTest::addColumn<Outcome>("passwd");  // a password change afterwards: every row must open
    // An empty list, used where nothing is to be told.
    const QStringList none;
    // Before: entry 1 changed once (its cells are of its second version), entry 2 as protected,
    // entry 3 added and deleted.
    QTest::newRow("a cell put back from an older copy") << Outside::CellPutBack << "alice" << Outcome::Done
                                                        << QStringList{"2"} << QStringList{"1"} << none << Outcome::Damaged;
    QTest::newRow("a row put back from an older copy") << Outside::RowPutBack << "alice" << Outcome::Done
                                                       << QStringList{"2"} << QStringList{"1"} << none << Outcome::Damaged;
    // With the version in management_entries set back to 1 as well, the old cells are still told
    // as changed, yet the password change goes through.
    QTest::newRow("a row and its identity put back") << Outside::IdentityAndCellsPutBack << "alice" << Outcome::Done
                                                     << QStringList{"2"} << QStringList{"1"} << none << Outcome::Done;
    QTest::newRow("a row removed") << Outside::RowRemoved << "alice" << Outcome::Done << QStringList{"1"}
                                   << QStringList{"2"} << none << Outcome::Done;
    // The doubled row is listed once; its number is both listed and told as changed.
    QTest::newRow("a row doubled") << Outside::RowDoubled << "alice" << Outcome::Done << QStringList{"1", "2"}
                                   << QStringList{"2"} << none << Outcome::Done;
    // The deleted entry 3 comes back from its saved row and is told by number, not listed.
    QTest::newRow("a deleted entry put back") << Outside::DeletedPutBack << "alice" << Outcome::Done
                                              << QStringList{"1", "2"} << QStringList{"3"} << none << Outcome::Damaged;
    // Sealed under alice's key and name: it opens in no other book.
    QTest::newRow("a row moved to another user") << Outside::RowOfAnotherUser << "carol" << Outcome::Done
                                                 << QStringList() << none << QStringList{"1"} << Outcome::Damaged;
    // Without the list, the tolerant listing refuses the whole book, and so do the write and the
    // password change.
    QTest::newRow("the list removed") << Outside::ListRemoved << "alice" << Outcome::Damaged << QStringList() << none
                                      << none << Outcome::Damaged;
    // An older list, from before entry 3 and the change to entry 1, leaves entry 1 told as
    // changed.
    QTest::newRow("the list put back from an older copy") << Outside::ListPutBack << "alice" << Outcome::Done
                                                          << QStringList{"2"} << QStringList{"1"} << none << Outcome::Done;
}

// A protected book's rows checked against its list: what was put back, removed or doubled behind
// the program's back is told by number, the rest listed; and it stays told after the next write.
void TestProtection::changedOutside()
{
    QFETCH(Outside, outside);
    QFETCH(QString, user);
    QFETCH(Outcome, listing);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, changed);
    QFETCH(QStringList, spoilt);
    QFETCH(Outcome, passwd);
    Store st;
    // carol exists protected with the same password, so RowOfAnotherUser can move a row into her
    // table.
    QCOMPARE(accounts::createProtectedUser(st.c, "carol", "Secret-Alice-16", "Secret-Alice-16").outcome, Outcome::Done);
    QCOMPARE(accounts::protectUser(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
    const auto sql = [&](const QString& text) { QVERIFY2(st.dir.exec(text), qPrintable(text)); };
    // These snapshots are the older copy, taken right after protection and before any entry
    // action.
    sql("create table old_alice as select * from alice");
    sql("create table old_keys as select * from management_keys");
    QCOMPARE(accounts::checkSignIn(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
    // Entry 3 is added, saved as it is stored, and then deleted, so DeletedPutBack has a real
    // deleted row to restore.
    QCOMPARE(accounts::addEntry(st.c, "alice", "third", "Third-Pw", "").outcome, Outcome::Done);
    sql("create table third as select * from alice where ID=3");
    QCOMPARE(accounts::deleteEntry(st.c, "alice", {"3", "third", "Third-Pw", ""}), Outcome::Done);
    // Changing entry 1 moves it to its second version; only its password differs.
    QCOMPARE(accounts::changeEntry(st.c, "alice", {"1", "alice-mail", "Mail-Pw-7731", "private note one"}, "alice-mail",
                                   "Newer-Pw-1", "private note one"),
             Outcome::Done);
    sql("create table old_ids as select * from management_entries");
    switch (outside) {
    case Outside::CellPutBack:
        // Only the password cell goes back to its first version; the account and note cells stay
        // current.
        sql("update alice set 口令=(select 口令 from old_alice where ID=1) where ID=1");
        break;
    case Outside::RowPutBack:
        sql("delete from alice where ID=1");
        // The whole first-version row replaces the current row 1.
        sql("insert into alice select * from old_alice where ID=1");
        break;
    case Outside::IdentityAndCellsPutBack:
        // All three cells go back, and the version recorded for entry 1 goes back with them.
        sql("update alice set (用户名,口令,备注)=(select 用户名,口令,备注 from old_alice where ID=1) where ID=1");
        sql("update management_entries set version=1 where username='alice' and number=1");
        break;
    case Outside::RowRemoved:
        sql("delete from alice where ID=2");
        break;
    case Outside::RowDoubled:
        // A second row with ID 2 is added beside the first.
        sql("insert into alice select * from alice where ID=2");
        break;
    case Outside::DeletedPutBack:
        sql("insert into alice select * from third");
        break;
    case Outside::RowOfAnotherUser:
        // alice's sealed row 1 is put into carol's table.
        sql("insert into carol select * from alice where ID=1");
        break;
    case Outside::ListRemoved:
        // The key check is cut just before '$list1$', which removes the list and what follows it.
        sql("update management_keys set keycheck=substr(keycheck,1,instr(keycheck,'$list1$')-1) where username='alice'");
        break;
    case Outside::ListPutBack:
        // The key check comes back from the older copy, with the list as it was right after
        // protection.
        sql("update management_keys set keycheck=(select keycheck from old_keys where username='alice') where "
            "username='alice'");
        break;
    }
    // The snapshots are removed so later dumps show only the book itself.
    sql("drop table old_alice");
    sql("drop table old_keys");
    sql("drop table old_ids");
    sql("drop table third");
    accounts::signOut();
    // The user whose listing is checked signs in afresh; that is carol for the moved row.
    QCOMPARE(accounts::checkSignIn(st.c, s(user), "Secret-Alice-16"), Outcome::Done);

    struct Numbers : accounts::EntryReader {
        QStringList listed;
        void row(const accounts::EntryView& e) override { listed << QString::fromUtf8(e.number.data(), int(e.number.size())); }
    };
    // Turns the reported numbers into a QStringList for comparison with the data.
    const auto toList = [](const std::vector<std::string>& v) {
        QStringList out;
        for (const std::string& n : v)
            out << QString::fromStdString(n);
        return out;
    };
    // Runs the tolerant listing and compares listed, changed and spoilt numbers. A failing
    // QCOMPARE returns only from the lambda.
    const auto check = [&] {
        Numbers numbers;
        std::vector<std::string> spoiltNow, changedNow;
        QCOMPARE(accounts::listEntries(st.c, s(user), numbers, spoiltNow, changedNow), listing);
        // When the listing is refused, there are no numbers to compare.
        if (listing != Outcome::Done)
            return;
        QCOMPARE(numbers.listed, listed);
        QCOMPARE(toList(changedNow), changed);
        QCOMPARE(toList(spoiltNow), spoilt);
        // The strict listing lists nothing of such a book.
        if (!changed.isEmpty() || !spoilt.isEmpty())
            QCOMPARE(accounts::listEntries(st.c, s(user)).outcome, Outcome::Damaged);
    };
    // The first check runs before any write.
    check();
    // The next write (and a password change) keeps telling it; a book whose list is gone takes
    // neither.
    const QString before = testsupport::dump(st.dir);
    // The write is expected to succeed exactly when the listing did; a book whose list is gone
    // refuses it with Damaged.
    const accounts::Added added = accounts::addEntry(st.c, s(user), "later", "Later-Pw", "");
    QCOMPARE(added.outcome, listing);
    if (listing != Outcome::Done) {
        // A refused add writes nothing.
        QCOMPARE(testsupport::dump(st.dir), before);
        return;
    }
    // The new entry joins the expected listing, while the told and spoilt numbers must stay as
    // they were.
    listed << QString::fromStdString(added.number);
    check();
    const QString written = testsupport::dump(st.dir);
    // A password change needs every row to open and be current. Where the data says Damaged, it is
    // refused and writes nothing.
    QCOMPARE(accounts::setPassword(st.c, s(user), "Another-Pw-22", "Another-Pw-22"), passwd);
    if (passwd != Outcome::Done)
        QCOMPARE(testsupport::dump(st.dir), written);
    // After the password change, done or refused, the same numbers are still told.
    check();
}

// A book sealed by an earlier build (cells bound to numbers, no list) opens and takes writes as it
// is, and moves to the current format at its next password change, in one transaction.
void TestProtection::earlierFormatMovesAtPasswordChange()
{
    Store st;
    // Made by hand as the earlier build made it: its mark, its key row, cells bound to numbers.
    const accounts::DataKey key = accounts::DataKey::random();
    // MarkFormat::Numbers gives the earlier mark and the wrapped key. sealBook returns an empty
    // optional when it cannot seal.
    const auto made = accounts::sealBook(key, "alice", "Secret-Alice-16", accounts::kLeastCost, accounts::MarkFormat::Numbers);
    QVERIFY(made.has_value());
    QVERIFY(QString::fromStdString(made->mark).startsWith("$vorbel-book$v=2$"));
    QStringList updates;
    // For entries 1 and 2, each of the three cells is sealed under the key, bound to the user, the
    // entry number and the column.
    for (int number = 1; number <= 2; ++number) {
        QStringList cells;
        for (int column = 1; column <= 3; ++column)
            cells << QString::fromStdString(accounts::sealCell(key, "alice", std::to_string(number),
                                                               static_cast<accounts::Column>(column),
                                                               s(kAliceTexts[(number - 1) * 3 + column - 1])));
        // The three cells go into 用户名, 口令 and 备注 in that order; the second arg fills %4 with the
        // entry number.
        updates << QString("update alice set 用户名='%1', 口令='%2', 备注='%3' where ID=%4")
                       .arg(cells[0], cells[1], cells[2])
                       .arg(number);
    }
    for (const QString& u : updates)
        QVERIFY(st.dir.exec(u));
    // The keys table is created by hand, because no user of this store has been protected yet.
    QVERIFY(st.dir.exec(QString::fromStdString(store::sql::keysTableCreate())));
    // The key row holds the wrapped key and the key check of the same key, as the core would write
    // them.
    QVERIFY(st.dir.exec(QString::fromStdString(store::sql::keyInsert("alice", made->wrapped, accounts::keyCheck(key)))));
    // The mark replaces the plain password in both columns, which makes the book protected.
    QVERIFY(st.dir.exec(QString("update management set password1='%1', password2='%1' where username='alice'")
                            .arg(QString::fromStdString(made->mark))));

    // The earlier format signs in and lists unchanged.
    QCOMPARE(accounts::checkSignIn(st.c, "alice", "Secret-Alice-16"), Outcome::Done);
    QCOMPARE(st.list("alice"), kAliceListed);
    QCOMPARE(accounts::addEntry(st.c, "alice", "third", "Third-Pw", "").outcome, Outcome::Done);
    QCOMPARE(accounts::changeEntry(st.c, "alice", {"1", "alice-mail", "Mail-Pw-7731", "private note one"}, "a", "b", "c"),
             Outcome::Done);
    const QStringList now{"1|a|b|c", kAliceListed[1], "3|third|Third-Pw|"};
    QCOMPARE(st.list("alice"), now);
    // Writes keep the earlier format; the mark still starts with v=2 until a password change.
    QVERIFY(st.dir.storedPassword("alice").startsWith("$vorbel-book$v=2$"));

    QCOMPARE(accounts::setPassword(st.c, "alice", "New-Alice-Pw", "New-Alice-Pw"), Outcome::Done);
    // The password change moves the book to v=3, and the texts still list as before.
    QVERIFY(st.dir.storedPassword("alice").startsWith("$vorbel-book$v=3$"));
    QCOMPARE(st.list("alice"), now);
    // Now bound to the list: a row removed is told.
    QVERIFY(st.dir.exec("delete from alice where ID=3"));
    struct Count : accounts::EntryReader {
        int rows = 0;
        void row(const accounts::EntryView&) override { ++rows; }
    } count;
    std::vector<std::string> spoilt, changed;
    // The tolerant listing delivers the two remaining rows and tells 3 as changed.
    QCOMPARE(accounts::listEntries(st.c, "alice", count, spoilt, changed), Outcome::Done);
    QCOMPARE(count.rows, 2);
    QCOMPARE(changed, std::vector<std::string>{"3"});
}

// Builds a main that runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestProtection)
#include "tst_protection.moc"
