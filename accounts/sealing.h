// SPDX-License-Identifier: GPL-3.0-or-later
// Protected books: a user's entry texts sealed under a random data key that only the user's
// password opens. No Qt here; every primitive is libsodium's.
//
// In the store a protected user has
//   - the book's mark instead of the password in the user directory (sealBook): the Argon2id cost
//     and salt and a check value, far longer than the 16 bytes a sign-in password may have, so no
//     typed password ever equals it. One Argon2id derivation gives both the check value and the
//     key that wraps the data key;
//   - the data key, wrapped under that key with the user's name and the whole mark as associated
//     data, so a key row opens only beside the mark and under the user it was made for;
//   - each entry text padded to a 32-byte step and sealed with XChaCha20-Poly1305 under the data
//     key, the user, the entry's identity and version (identityBinding) and the column as
//     associated data (sealCell), and a list of the book's entries authenticated under a subkey
//     of the data key (listMac; accounts/entry_list.h).
// Numbers stay plain. Books protected by earlier builds (cells bound to the entry's number; a
// verifier and a separately derived wrapped key) still open, and are made anew at the next
// password change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace accounts {

// Memory from sodium_malloc: locked (kept out of swap where the system allows), fenced by guard
// pages, and wiped when freed. For keys and opened texts. Move-only.
class SecureBuffer {
public:
    SecureBuffer() = default;
    explicit SecureBuffer(std::size_t size);  // zero-filled; throws std::bad_alloc
    ~SecureBuffer();
    SecureBuffer(SecureBuffer&& other) noexcept;
    SecureBuffer& operator=(SecureBuffer&& other) noexcept;
    SecureBuffer(const SecureBuffer&) = delete;
    SecureBuffer& operator=(const SecureBuffer&) = delete;

    unsigned char* data() { return data_; }
    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {reinterpret_cast<const char*>(data_), size_}; }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Argon2id's cost: passes over memory, and memory in bytes. Both are written into every
// verifier and wrapped key, so raising kSignInCost later leaves existing ones working.
struct PwhashCost {
    unsigned long long ops = 0;
    std::size_t memBytes = 0;
};
// A protected book's default: 256 MiB and 3 passes. A new mark is made over 256 MiB with the passes
// tuned to the computer that protects (tunedCost); a cost read from the store beyond four times
// this default (withinCap) is damage.
extern const PwhashCost kSignInCost;
// Memory at most four times the default, and passes times memory at most four times the default's.
bool withinCap(PwhashCost cost);
// The least Argon2id accepts: for test fixtures that sign in many times, never for real books.
extern const PwhashCost kLeastCost;

// libsodium started, once per process; ends the program when it cannot start (no random source),
// since nothing can then be sealed or given a random identity safely.
void sodiumReady();

// --- the verifier in the user directory ---

// Empty when memory for the derivation could not be had.
std::string makeVerifier(std::string_view password, PwhashCost cost = kSignInCost);

// Argon2id runs at the verifier's own cost whether the password is right or wrong; the hashes
// are compared in constant time. Malformed: not an Argon2id verifier this program made (a plain
// password, a damaged text, one too long for libsodium to take).
enum class VerifierCheck { Match, Mismatch, Malformed };
VerifierCheck checkVerifier(std::string_view verifier, std::string_view password);

// The text has a verifier's shape (prefix and length); no derivation runs.
bool looksLikeVerifier(std::string_view text);

// True when a well-formed verifier was made at another cost than `cost` (to be made again at the
// next sign-in that has the password).
bool verifierBelowCost(std::string_view verifier, PwhashCost cost = kSignInCost);

// --- one derivation per sign-in: the book's mark and its wrapped key ---

// The text in a protected user's password1 (any format); no derivation runs.
bool isBookMark(std::string_view password1);
// A mark of the current format: the book's cells are bound to their entries' identities (uid and
// version, identityBinding) and the book keeps an authenticated list of them (listMac). Marks of
// earlier formats bind cells to entry numbers and keep no list.
bool bindsIdentities(std::string_view mark);

// The passes that make one derivation over `memBytes` take about three quarters of a second of CPU
// here (one to twelve), measured once per process.
unsigned long long tunedOps(std::size_t memBytes);


inline constexpr std::size_t kDataKeyBytes = 32;

struct UnwrapResult;
struct OpenedBook;

class DataKey {
public:
    static DataKey random();  // from the system's random source
    const unsigned char* bytes() const { return key_.data(); }
    bool operator==(const DataKey& other) const;  // constant time (tests)

private:
    DataKey();
    friend UnwrapResult unwrapDataKey(std::string_view wrapped, std::string_view password);
    friend OpenedBook openSignIn(std::string_view user, std::string_view mark, std::string_view wrapped,
                                 std::string_view password, PwhashCost floor);
    SecureBuffer key_;
};

// "$vorbel-key$v=1$m=<KiB>,t=<passes>$<salt>$<nonce and sealed key>" (base64 parts). Empty when
// memory for the derivation could not be had.
std::string wrapDataKey(const DataKey& key, std::string_view password, PwhashCost cost = kSignInCost);

// Opened: `key` holds the data key. WrongKey: the password derives another key, or the sealed key
// was changed (the two look the same). Malformed: not a wrapped key this program wrote; nothing
// is derived then.
enum class Unwrap { Opened, WrongKey, Malformed, NoMemory };
struct UnwrapResult {
    Unwrap outcome = Unwrap::Malformed;
    std::optional<DataKey> key;
};
UnwrapResult unwrapDataKey(std::string_view wrapped, std::string_view password);

// The cost a wrapped key was made with (malformed: nullopt).
std::optional<PwhashCost> wrappedCost(std::string_view wrapped);

// A short text that tells data keys apart without telling anything of them (BLAKE2b keyed with the
// data key over a fixed label): a process holding a key sees whether the book is still sealed
// under it, though its password has changed meanwhile.
std::string keyCheck(const DataKey& key);

// A sign-in: the verifier is checked and the data key unwrapped side by side, on two threads,
// whether the password is right or wrong, so both take the same time. Damaged: the verifier is
// malformed, or it matches and the wrapped key does not open with the same password.
enum class BookOpening { Opened, WrongPassword, Damaged, NoMemory };
struct OpenedBook {
    BookOpening outcome = BookOpening::Damaged;
    std::optional<DataKey> key;
};
OpenedBook openBook(std::string_view verifier, std::string_view wrapped, std::string_view password);

// The mark for password1 and the key row's wrapped key, from one derivation; nullopt when memory
// could not be had or the cost is refused.
struct BookSeal {
    std::string mark;
    std::string wrapped;
};
// Identities: the current format; Numbers: the earlier one (tests of books it made).
enum class MarkFormat { Identities, Numbers };
std::optional<BookSeal> sealBook(const DataKey& key, std::string_view user, std::string_view password,
                                 PwhashCost cost, MarkFormat format = MarkFormat::Identities);

// A sign-in on a protected book, either format. One derivation at the mark's cost, the right and a
// wrong password alike; the check value is compared in constant time. WrongPassword: the check
// differs. Damaged: the mark is malformed, its cost is past the cap or below `floor`'s memory, or
// the check matches and the wrapped key does not open under this user and mark.
OpenedBook openSignIn(std::string_view user, std::string_view mark, std::string_view wrapped,
                      std::string_view password, PwhashCost floor);

// --- sealed cells ---

// The three entry texts; the value is what goes into the associated data.
enum class Column : unsigned char { Account = 1, Password = 2, Note = 3 };

// A cell's associated data is a label, the user, what its entry is known by (`entry`: the entry's
// identityBinding in a book of the current format; its number as the store gives it in a book of
// the earlier one) and its column, so that a cell opens only in the book, entry version and column
// it was sealed for. Cells of still earlier builds were bound to number and column only (the
// four-argument sealCell, kept to read and test them).

// Every sealed cell begins with this, so an older copy of the program shows a recognisable text
// and a dump tells sealed from plain.
inline constexpr std::string_view kSealedPrefix = "vorbel-sealed:";

// kSealedPrefix + base64(24-byte random nonce, ciphertext and tag). Empty texts are sealed too.
std::string sealCell(const DataKey& key, std::string_view entry, Column column, std::string_view plain);

// The current format: padded to 32-byte steps, "2$" after the prefix.
std::string sealCell(const DataKey& key, std::string_view user, std::string_view entry, Column column,
                     std::string_view plain);

// What a cell of a book of the current format is bound to in place of the entry's number: the
// entry's uid and version, so that a cell opens only as the version of the entry it was sealed for.
std::string identityBinding(std::string_view uid, std::int64_t version);

// The authentication of a book's list of entries (the list's text, `items`): BLAKE2b keyed with a
// subkey of the data key, over a label, the user and the items; base64. sameMac compares two in
// constant time.
std::string listMac(const DataKey& key, std::string_view user, std::string_view items);
bool sameMac(std::string_view a, std::string_view b);

bool isSealed(std::string_view cell);
// Sealed in an earlier build's format (to be sealed again at the next write).
bool isOldSealed(std::string_view cell);

// The most bytes `sealed` can open to; nullopt when it is no sealed cell.
std::optional<std::size_t> openedSizeBound(std::string_view sealed);

// Opens one cell into `out` (at least openedSizeBound bytes) and gives the opened length;
// nullopt when the cell is no sealed text, was changed, belongs to another entry or column, or
// was sealed under another key. `out` holds nothing of it then.
std::optional<std::size_t> openCell(const DataKey& key, std::string_view entry, Column column, std::string_view sealed,
                                    unsigned char* out);
// Either format; a cell of the current one opens only under `user`.
std::optional<std::size_t> openCell(const DataKey& key, std::string_view user, std::string_view entry, Column column,
                                    std::string_view sealed, unsigned char* out);
std::optional<SecureBuffer> openCell(const DataKey& key, std::string_view user, std::string_view entry, Column column,
                                     std::string_view sealed);

// One cell opened into memory of its own (the change check, single reads).
std::optional<SecureBuffer> openCell(const DataKey& key, std::string_view entry, Column column, std::string_view sealed);

// Many opened texts in one secure buffer, one span each: a listing of 10,000 entries is one
// locked allocation, not 30,000.
class OpenedTexts {
public:
    // capacity: the sum of openedSizeBound over the cells to be opened.
    explicit OpenedTexts(std::size_t capacity);
    // Appends the opened text; false (nothing appended) when the cell does not open or no room is left.
    bool open(const DataKey& key, std::string_view entry, Column column, std::string_view sealed);
    bool open(const DataKey& key, std::string_view user, std::string_view entry, Column column,
              std::string_view sealed);
    // Forgets the texts opened from `count` on (a row whose later cell did not open).
    void truncate(std::size_t count);
    std::size_t count() const { return spans_.size(); }
    std::string_view operator[](std::size_t i) const;

private:
    SecureBuffer buffer_;
    std::size_t used_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;  // offset, length
};

}  // namespace accounts
