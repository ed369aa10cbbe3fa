// SPDX-License-Identifier: GPL-3.0-or-later
#include "accounts/sealing.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>

#include <time.h>

namespace accounts {

// The default cost for new books, and the smallest cost libsodium accepts, which costAllowed still
// lets through.
const PwhashCost kSignInCost{crypto_pwhash_argon2id_OPSLIMIT_MODERATE, crypto_pwhash_argon2id_MEMLIMIT_MODERATE};
const PwhashCost kLeastCost{crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};

namespace {

// A cost read from the store is trusted only this far: a damaged or hostile text must not make a
// sign-in take minutes or ask for gigabytes. Four times the default.
constexpr unsigned long long kMostOps = 4 * crypto_pwhash_argon2id_OPSLIMIT_MODERATE;
// Memory and passes are each capped, and so is their product, so a text with both at their cap
// (sixteen times the default work) is still refused. withinCap applies all three limits.
constexpr std::size_t kMostMemBytes = 4 * std::size_t{crypto_pwhash_argon2id_MEMLIMIT_MODERATE};
constexpr double kMostWork = 4.0 * crypto_pwhash_argon2id_OPSLIMIT_MODERATE * crypto_pwhash_argon2id_MEMLIMIT_MODERATE;

// v=3: cells bound to the entry's identity and the book's list of entries; v=2: cells bound to the
// entry's number (an earlier build's book, still opened). One derivation and key row for both.
constexpr std::string_view kMarkPrefix = "$vorbel-book$v=3$m=";
// Marks in this format are still recognised by isBookMark and opened by openSignIn; sealBook
// writes them for MarkFormat values other than Identities.
constexpr std::string_view kMark2Prefix = "$vorbel-book$v=2$m=";
constexpr std::string_view kWrap2Prefix = "$vorbel-key$v=2$";
constexpr std::string_view kKeyLabel = "vorbel wrapped key 2";
constexpr std::string_view kCellLabel = "vorbel cell 2";
constexpr std::string_view kListLabel = "vorbel entry list 1";
constexpr std::string_view kCell2Tag = "2$";  // after kSealedPrefix; '$' is no base64 character
// Sealed cell texts grow in steps of this many bytes, so a sealed cell shows its text's length
// only to the nearest step.
constexpr std::size_t kPadStep = 32;
// The first kCheckBytes of deriveSignIn's output are kept in the mark as a password check; the
// bytes after them wrap the data key.
constexpr std::size_t kCheckBytes = 32;

// kVerifierPrefix begins libsodium's encoded Argon2id strings; kWrapPrefix begins key rows written
// by wrapDataKey, which are read back by wrappedCost and unwrapDataKey.
constexpr std::string_view kVerifierPrefix = "$argon2id$v=19$m=";
constexpr std::string_view kWrapPrefix = "$vorbel-key$v=1$m=";
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kSaltBytes = crypto_pwhash_argon2id_SALTBYTES;

// DataKey's bytes are passed straight to the AEAD calls as their key, so both sizes must agree.
static_assert(kDataKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// Lower bounds from libsodium, upper bounds from withinCap: any cost that passes here is one
// crypto_pwhash accepts and one that stays bounded.
bool costAllowed(PwhashCost cost)
{
    return cost.ops >= crypto_pwhash_argon2id_OPSLIMIT_MIN && cost.memBytes >= crypto_pwhash_argon2id_MEMLIMIT_MIN
           && withinCap(cost);
}

// Reads decimal digits at `pos` and moves past them.
std::optional<unsigned long long> number(std::string_view text, std::size_t& pos)
{
    unsigned long long value = 0;
    // from_chars takes no sign or space and reports overflow as an error. An empty run of digits,
    // where end equals the start, fails too. Example: "65536,t=3" read at 0 gives 65536 and leaves
    // pos at 5.
    const auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data() + pos)
        return std::nullopt;
    pos = static_cast<std::size_t>(end - text.data());
    return value;
}

bool literal(std::string_view text, std::size_t& pos, std::string_view what)
{
    // substr clamps at the end of the text, so a text too short for `what` simply compares unequal
    // and pos stays put.
    if (text.substr(pos, what.size()) != what)
        return false;
    pos += what.size();
    return true;
}

// "m=<KiB>,t=<passes>" after `prefix`, then `rest` (",p=1$" or "$"): the cost and where it ends.
std::optional<std::pair<PwhashCost, std::size_t>> readCost(std::string_view text, std::string_view prefix,
                                                           std::string_view rest)
{
    std::size_t pos = 0;
    if (!literal(text, pos, prefix))
        return std::nullopt;
    const auto kib = number(text, pos);
    // The KiB count is checked against the cap before it is multiplied by 1024, so a huge number
    // cannot overflow the byte count.
    if (!kib || *kib > kMostMemBytes / 1024 || !literal(text, pos, ",t="))
        return std::nullopt;
    const auto ops = number(text, pos);
    if (!ops || !literal(text, pos, rest))
        return std::nullopt;
    // Example: "m=262144,t=3" gives 268435456 bytes and 3 passes. The position returned is just
    // past `rest`, where the salt begins.
    const PwhashCost cost{*ops, static_cast<std::size_t>(*kib) * 1024};
    if (!costAllowed(cost))
        return std::nullopt;
    return std::pair{cost, pos};
}

std::string base64(const unsigned char* bytes, std::size_t size)
{
    // The encoded length sodium reports counts a terminating NUL, which is removed below. Example:
    // 16 bytes give 24 characters plus the NUL, so 25 bytes are allocated.
    std::string out(sodium_base64_encoded_len(size, kBase64), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, kBase64);
    out.pop_back();  // the terminator sodium writes
    return out;
}

// Decodes all of `text`, or nothing.
bool unbase64(std::string_view text, std::vector<unsigned char>& out)
{
    // Every 4 characters decode to at most 3 bytes, plus 3 spare. Example: 44 characters make room
    // for 36 bytes, and the buffer is cut to the 32 actually decoded.
    out.resize(text.size() / 4 * 3 + 3);
    std::size_t size = 0;
    const char* end = nullptr;
    // With no characters to ignore, sodium stops at the first character it cannot decode.
    // Requiring `end` to reach the end of the text turns a trailing stray character into a failure
    // instead of a shorter result.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, &end, kBase64) != 0
        || end != text.data() + text.size())
        return false;
    out.resize(size);
    return true;
}

// Ciphertext is no secret; one scratch buffer per thread spares an allocation per cell.
std::vector<unsigned char>& scratch()
{
    // thread_local, so threads sealing at the same time never share it. The next sealCell or
    // openCell call on the same thread overwrites its contents.
    thread_local std::vector<unsigned char> buffer;
    return buffer;
}

// The column, then the entry's number: the column has a fixed width, so no two pairs give the
// same bytes. A number's text fits the string's own buffer, so no allocation per cell.
std::string cellContext(std::string_view entry, Column column)
{
    // The column takes exactly one byte. Example: column 3 with entry "17" gives the bytes 0x03
    // '1' '7'.
    std::string context(1, static_cast<char>(column));
    context += entry;
    return context;
}

// Key from the password by Argon2id; an empty buffer when memory could not be had.
SecureBuffer deriveWrappingKey(std::string_view password, const unsigned char* salt, PwhashCost cost)
{
    // crypto_pwhash fails mainly when it cannot get the memory the cost asks for. Callers test the
    // result with empty().
    SecureBuffer key(kDataKeyBytes);
    if (crypto_pwhash(key.data(), key.size(), password.data(), password.size(), salt, cost.ops, cost.memBytes,
                      crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return key;
}

// Label, user, a separator no name holds, and the rest: no two (user, rest) give the same bytes.
std::string boundTo(std::string_view label, std::string_view user, std::string_view rest)
{
    // Example: label "L", user "ann" and rest "x" give "L\0ann\0x". A NUL inside the user would
    // break the rule that no two pairs give the same bytes.
    std::string ad;
    ad.reserve(label.size() + user.size() + rest.size() + 2);
    ad.append(label).push_back('\0');
    ad.append(user).push_back('\0');
    ad.append(rest);
    return ad;
}

std::string cell2Context(std::string_view user, std::string_view entry, Column column)
{
    // The same column-then-entry bytes as cellContext, now placed after the user, so a cell moved
    // to another user, entry or column fails to open.
    std::string rest(1, static_cast<char>(column));
    rest += entry;
    return boundTo(kCellLabel, user, rest);
}

// 64 bytes from the password: the check value the mark keeps, then the key that wraps the data key.
SecureBuffer deriveSignIn(std::string_view password, const unsigned char* salt, PwhashCost cost)
{
    // A single Argon2id run gives both values: bytes 0 to 31 are the check and bytes 32 to 63 the
    // wrapping key. openBook needs two derivations for the same work.
    SecureBuffer out(kCheckBytes + kDataKeyBytes);
    if (crypto_pwhash(out.data(), out.size(), password.data(), password.size(), salt, cost.ops, cost.memBytes,
                      crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return out;
}

}  // namespace

bool withinCap(PwhashCost cost)
{
    // The product is compared as a double, so large ops times memBytes cannot overflow. Example:
    // four times the default passes at the default memory is 4x work and passes; four times the
    // passes with twice the memory is 8x and is refused.
    return cost.ops <= kMostOps && cost.memBytes <= kMostMemBytes
           && static_cast<double>(cost.ops) * static_cast<double>(cost.memBytes) <= kMostWork;
}

// --- SecureBuffer ---

SecureBuffer::SecureBuffer(std::size_t size)
{
    // libsodium must be initialised before sodium_malloc is used.
    sodiumReady();
    // One byte at least, so that every buffer has a valid address to write to and to wipe.
    data_ = static_cast<unsigned char*>(sodium_malloc(size == 0 ? 1 : size));
    if (!data_)
        throw std::bad_alloc();
    // Zeroed, so a buffer read before anything is written to it yields zeros.
    sodium_memzero(data_, size == 0 ? 1 : size);
    size_ = size;
}

SecureBuffer::~SecureBuffer()
{
    sodium_free(data_);  // wipes before it unmaps
}

// The moved-from buffer is left with a null pointer and size 0; sodium_free on null does nothing,
// so its destructor is harmless.
SecureBuffer::SecureBuffer(SecureBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

SecureBuffer& SecureBuffer::operator=(SecureBuffer&& other) noexcept
{
    if (this != &other) {
        // The current memory is wiped and freed before the other buffer's memory is taken over,
        // and the self-check keeps a buffer from freeing its own memory.
        sodium_free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

// --- verifier ---

std::string makeVerifier(std::string_view password, PwhashCost cost)
{
    sodiumReady();
    char text[crypto_pwhash_argon2id_STRBYTES];
    // Returns an empty text when the cost is out of range or the hash fails; on success libsodium
    // has written a NUL-terminated string into `text`.
    if (!costAllowed(cost)
        || crypto_pwhash_argon2id_str(text, password.data(), password.size(), cost.ops, cost.memBytes) != 0)
        return {};
    return text;
}

bool looksLikeVerifier(std::string_view text)
{
    // The salt and hash have the lengths makeVerifier gives them (16 and 32 bytes, base64 without
    // padding): libsodium would take a shorter hash as a hash of another length.
    constexpr std::size_t kSaltChars = 22, kHashChars = 43;
    // The size limit leaves room for the terminator when checkVerifier copies the text into its
    // STRBYTES buffer. An embedded NUL is refused because libsodium would stop reading at it.
    if (text.size() >= crypto_pwhash_argon2id_STRBYTES || text.find('\0') != std::string_view::npos)
        return false;
    const auto read = readCost(text, kVerifierPrefix, ",p=1$");
    // Example: after "$argon2id$v=19$m=65536,t=2,p=1$", the salt takes 22 characters, then comes
    // '$', then a 43-character hash, with nothing after it.
    return read && text.size() == read->second + kSaltChars + 1 + kHashChars
           && text[read->second + kSaltChars] == '$';
}

VerifierCheck checkVerifier(std::string_view verifier, std::string_view password)
{
    sodiumReady();
    if (!looksLikeVerifier(verifier))
        return VerifierCheck::Malformed;
    char text[crypto_pwhash_argon2id_STRBYTES] = {};
    verifier.copy(text, verifier.size());
    // needs_rehash decodes the whole text: -1 tells a damaged salt or hash from a wrong password.
    if (crypto_pwhash_argon2id_str_needs_rehash(text, kSignInCost.ops, kSignInCost.memBytes) == -1)
        return VerifierCheck::Malformed;
    // Verification uses the cost written in the verifier itself, so a verifier made at a lower or
    // higher cost than kSignInCost still checks.
    return crypto_pwhash_argon2id_str_verify(text, password.data(), password.size()) == 0 ? VerifierCheck::Match
                                                                                          : VerifierCheck::Mismatch;
}

bool verifierBelowCost(std::string_view verifier, PwhashCost cost)
{
    const auto read = readCost(verifier, kVerifierPrefix, ",p=1$");
    // True when either the passes or the memory fall below `cost`; a verifier whose cost cannot be
    // read gives false.
    return read && (read->first.ops < cost.ops || read->first.memBytes < cost.memBytes);
}

// --- the book's mark ---

bool isBookMark(std::string_view password1)
{
    // The last test also takes a damaged Argon2id text as a mark, so a broken verifier is never
    // mistaken for a plain password.
    return password1.substr(0, kMarkPrefix.size()) == kMarkPrefix
           || password1.substr(0, kMark2Prefix.size()) == kMark2Prefix || looksLikeVerifier(password1)
           || password1.substr(0, kVerifierPrefix.size()) == kVerifierPrefix;
}

unsigned long long tunedOps(std::size_t memBytes)
{
    // Measurements are kept per memory size under a mutex, so each size is timed once per process
    // and concurrent callers wait for it.
    static std::mutex guard;
    static std::map<std::size_t, unsigned long long> measured;
    const std::lock_guard lock(guard);
    if (const auto it = measured.find(memBytes); it != measured.end())
        return it->second;
    sodiumReady();
    // The salt and password only feed the timing run, and its output is thrown away.
    unsigned char salt[kSaltBytes] = {};
    // The thread's own CPU time: other programs busy on the computer at that moment do not make the
    // book cheaper to guess for good.
    const auto cpuSeconds = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    const double start = cpuSeconds();
    // One pass at the given memory. Passes are then chosen so a sign-in costs about 0.75 s of CPU.
    // Example: 0.25 s per pass gives 0.75 / 0.25 + 0.5 = 3.5, which truncates to 3.
    const SecureBuffer once = deriveSignIn("tuning", salt, {1, memBytes});
    const double seconds = cpuSeconds() - start;
    unsigned long long ops = 1;
    // A failed derivation, or a clock showing no time spent, leaves a single pass.
    if (!once.empty() && seconds > 0)
        ops = static_cast<unsigned long long>(0.75 / seconds + 0.5);
    ops = std::clamp<unsigned long long>(ops, 1, kMostOps);
    // Passes are lowered until the product cap holds. If memBytes alone breaks the cap, the loop
    // stops at 1 pass.
    while (!withinCap({ops, memBytes}) && ops > 1)
        --ops;
    measured.emplace(memBytes, ops);
    return ops;
}

std::optional<BookSeal> sealBook(const DataKey& key, std::string_view user, std::string_view password, PwhashCost cost,
                                 MarkFormat format)
{
    sodiumReady();
    if (!costAllowed(cost))
        return std::nullopt;
    unsigned char salt[kSaltBytes];
    // A fresh salt on every seal, so two books under the same password get different marks and
    // wrapping keys.
    randombytes_buf(salt, sizeof salt);
    const SecureBuffer derived = deriveSignIn(password, salt, cost);
    if (derived.empty())
        return std::nullopt;
    BookSeal seal;
    const std::string costText = std::to_string(cost.memBytes / 1024) + ",t=" + std::to_string(cost.ops);
    // Layout: the prefix, "<KiB>,t=<passes>", '$', the salt, '$', then the check value. Identities
    // selects the v=3 prefix; any other format selects v=2.
    seal.mark = std::string(format == MarkFormat::Identities ? kMarkPrefix : kMark2Prefix) + costText + "$" + base64(salt, sizeof salt) + "$"
                + base64(derived.data(), kCheckBytes);
    // The associated data binds the user and the whole mark, so a key row moved to another user,
    // or a mark whose cost or salt is changed, no longer opens.
    const std::string ad = boundTo(kKeyLabel, user, seal.mark);
    unsigned char sealed[kNonceBytes + kDataKeyBytes + kTagBytes];
    // The wrapped key is laid out as nonce, sealed key, tag: 24 + 32 + 16 bytes. The nonce is
    // random for each seal.
    randombytes_buf(sealed, kNonceBytes);
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed + kNonceBytes, nullptr, key.bytes(), kDataKeyBytes,
                                               reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr,
                                               sealed, derived.data() + kCheckBytes);
    // The key row repeats the cost: a cost changed in one of the two rows is told as damage.
    seal.wrapped = std::string(kWrap2Prefix) + "m=" + costText + "$" + base64(sealed, sizeof sealed);
    return seal;
}

// --- data key ---

DataKey::DataKey() : key_(kDataKeyBytes) {}

DataKey DataKey::random()
{
    DataKey key;
    // Filled from libsodium's random source; DataKey's constructor has already made a locked
    // buffer of kDataKeyBytes.
    randombytes_buf(key.key_.data(), key.key_.size());
    return key;
}

bool DataKey::operator==(const DataKey& other) const
{
    // Constant-time comparison, so the time taken does not show where two keys first differ.
    return sodium_memcmp(key_.data(), other.key_.data(), kDataKeyBytes) == 0;
}

std::string wrapDataKey(const DataKey& key, std::string_view password, PwhashCost cost)
{
    sodiumReady();
    if (!costAllowed(cost))
        return {};
    unsigned char salt[kSaltBytes];
    randombytes_buf(salt, sizeof salt);
    // Unlike sealBook, this derives only the wrapping key and binds neither the user nor a check
    // value into the row.
    const SecureBuffer wrapping = deriveWrappingKey(password, salt, cost);
    if (wrapping.empty())
        return {};
    // Everything before the sealed key is its associated data: a changed cost or salt fails to
    // open rather than deriving a key from what was changed.
    const std::string head = std::string(kWrapPrefix) + std::to_string(cost.memBytes / 1024) + ",t="
                             + std::to_string(cost.ops) + "$" + base64(salt, sizeof salt) + "$";
    unsigned char sealed[kNonceBytes + kDataKeyBytes + kTagBytes];
    randombytes_buf(sealed, kNonceBytes);
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed + kNonceBytes, nullptr, key.bytes(), kDataKeyBytes,
                                               reinterpret_cast<const unsigned char*>(head.data()), head.size(),
                                               nullptr, sealed, wrapping.data());
    // The key row is the head in clear text, followed by the base64 of nonce, sealed key and tag.
    return head + base64(sealed, sizeof sealed);
}

std::optional<PwhashCost> wrappedCost(std::string_view wrapped)
{
    // Reads only rows in kWrapPrefix's format; a key row written by sealBook gives nullopt here.
    const auto read = readCost(wrapped, kWrapPrefix, "$");
    if (!read)
        return std::nullopt;
    return read->first;
}

UnwrapResult unwrapDataKey(std::string_view wrapped, std::string_view password)
{
    sodiumReady();
    UnwrapResult result;
    const auto read = readCost(wrapped, kWrapPrefix, "$");
    if (!read)
        return result;
    // The salt runs from just after the cost to the next '$'.
    const std::size_t saltEnd = wrapped.find('$', read->second);
    if (saltEnd == std::string_view::npos)
        return result;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> sealed;
    // The salt must be exactly kSaltBytes and the sealed part exactly nonce, key and tag.
    // Otherwise `result` is returned as constructed, without Opened.
    if (!unbase64(wrapped.substr(read->second, saltEnd - read->second), salt) || salt.size() != kSaltBytes
        || !unbase64(wrapped.substr(saltEnd + 1), sealed) || sealed.size() != kNonceBytes + kDataKeyBytes + kTagBytes)
        return result;
    const SecureBuffer wrapping = deriveWrappingKey(password, salt.data(), read->first);
    if (wrapping.empty()) {
        result.outcome = Unwrap::NoMemory;
        return result;
    }
    // The head keeps its trailing '$', matching the text wrapDataKey passed as associated data.
    const std::string_view head = wrapped.substr(0, saltEnd + 1);
    DataKey key;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(key.key_.data(), nullptr, nullptr, sealed.data() + kNonceBytes,
                                                   sealed.size() - kNonceBytes,
                                                   reinterpret_cast<const unsigned char*>(head.data()), head.size(),
                                                   sealed.data(), wrapping.data())
        != 0) {
        // A wrong password and an altered head both fail here alike; openBook relies on the
        // verifier to tell the two apart.
        result.outcome = Unwrap::WrongKey;
        return result;
    }
    result.outcome = Unwrap::Opened;
    result.key.emplace(std::move(key));
    return result;
}

std::string keyCheck(const DataKey& key)
{
    sodiumReady();
    static constexpr std::string_view kLabel = "vorbel data key check v1";
    // A 16-byte hash keyed with the data key over a fixed label: two keys can be compared through
    // their checks without either key being shown.
    unsigned char check[16];
    crypto_generichash(check, sizeof check, reinterpret_cast<const unsigned char*>(kLabel.data()), kLabel.size(),
                       key.bytes(), kDataKeyBytes);
    return base64(check, sizeof check);
}

OpenedBook openBook(std::string_view verifier, std::string_view wrapped, std::string_view password)
{
    sodiumReady();
    UnwrapResult unwrapped;
    VerifierCheck checked = VerifierCheck::Malformed;
    {
        // Each derivation holds its own memory; on two cores the sign-in waits for one, not two.
        std::thread unwrapping([&] { unwrapped = unwrapDataKey(wrapped, password); });
        checked = checkVerifier(verifier, password);
        unwrapping.join();
    }
    OpenedBook book;
    // The order matters: a malformed verifier is damage, lack of memory comes before a password
    // mismatch, and a mismatch comes before a failed unwrap, so a wrong password is never reported
    // as damage.
    if (checked == VerifierCheck::Malformed)
        book.outcome = BookOpening::Damaged;
    else if (unwrapped.outcome == Unwrap::NoMemory)
        book.outcome = BookOpening::NoMemory;
    else if (checked == VerifierCheck::Mismatch)
        book.outcome = BookOpening::WrongPassword;
    else if (unwrapped.outcome != Unwrap::Opened)
        book.outcome = BookOpening::Damaged;
    else {
        book.outcome = BookOpening::Opened;
        book.key = std::move(unwrapped.key);
    }
    return book;
}

OpenedBook openSignIn(std::string_view user, std::string_view mark, std::string_view wrapped,
                      std::string_view password, PwhashCost floor)
{
    sodiumReady();
    OpenedBook book;
    // The mark's prefix picks the format; any other text is treated as a verifier paired with a
    // kWrapPrefix key row.
    const std::string_view prefix = mark.substr(0, kMarkPrefix.size()) == kMarkPrefix ? kMarkPrefix
                                    : mark.substr(0, kMark2Prefix.size()) == kMark2Prefix ? kMark2Prefix
                                                                                           : std::string_view();
    // An earlier build's book: its own two derivations, under the same cap.
    if (prefix.empty())
        return openBook(mark, wrapped, password);
    const auto read = readCost(mark, prefix, "$");
    // A mark whose memory is below the caller's floor is refused, and `book` is returned with its
    // default outcome, not Opened.
    if (!read || read->first.memBytes < floor.memBytes)
        return book;
    const std::size_t saltEnd = mark.find('$', read->second);
    const std::string wrapHead = std::string(kWrap2Prefix) + "m=";
    const auto wrapRead = readCost(wrapped, wrapHead, "$");
    // Both rows must state the same cost; a difference is handled like an unreadable row, as
    // sealBook's own comment intends.
    if (saltEnd == std::string_view::npos || !wrapRead || wrapRead->first.ops != read->first.ops
        || wrapRead->first.memBytes != read->first.memBytes)
        return book;
    std::vector<unsigned char> salt, check, sealed;
    // The salt, check value and sealed key must each have exactly the sizes sealBook writes.
    if (!unbase64(mark.substr(read->second, saltEnd - read->second), salt) || salt.size() != kSaltBytes
        || !unbase64(mark.substr(saltEnd + 1), check) || check.size() != kCheckBytes
        || !unbase64(wrapped.substr(wrapRead->second), sealed)
        || sealed.size() != kNonceBytes + kDataKeyBytes + kTagBytes)
        return book;
    const SecureBuffer derived = deriveSignIn(password, salt.data(), read->first);
    if (derived.empty()) {
        book.outcome = BookOpening::NoMemory;
        return book;
    }
    // The check is compared in constant time before any attempt to open the key row.
    if (sodium_memcmp(derived.data(), check.data(), kCheckBytes) != 0) {
        book.outcome = BookOpening::WrongPassword;
        return book;
    }
    // The same associated data sealBook built, so the mark as stored must match byte for byte.
    const std::string ad = boundTo(kKeyLabel, user, mark);
    DataKey key;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(key.key_.data(), nullptr, nullptr,
                                                   sealed.data() + kNonceBytes, sealed.size() - kNonceBytes,
                                                   reinterpret_cast<const unsigned char*>(ad.data()), ad.size(),
                                                   sealed.data(), derived.data() + kCheckBytes)
        != 0)
        return book;  // the password is right: a key row that does not open is damage
    book.outcome = BookOpening::Opened;
    book.key.emplace(std::move(key));
    return book;
}

bool bindsIdentities(std::string_view mark)
{
    // Only v=3 marks bind cells to identities; v=2 marks, and verifiers of earlier books, do not.
    return mark.substr(0, kMarkPrefix.size()) == kMarkPrefix;
}

// --- cells ---

std::string identityBinding(std::string_view uid, std::int64_t version)
{
    // '#' is no digit: no binding equals an entry number's text.
    std::string out(uid);
    // Example: uid "a1" at version 4 gives "a1#4".
    out += '#';
    out += std::to_string(version);
    return out;
}

std::string sealCell(const DataKey& key, std::string_view entry, Column column, std::string_view plain)
{
    sodiumReady();
    const auto context = cellContext(entry, column);
    std::vector<unsigned char>& sealed = scratch();
    // Cells in this format carry no padding and no user: the base64 of nonce, ciphertext and tag
    // follows kSealedPrefix directly.
    sealed.resize(kNonceBytes + plain.size() + kTagBytes);
    randombytes_buf(sealed.data(), kNonceBytes);
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + kNonceBytes, nullptr,
                                               reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                               reinterpret_cast<const unsigned char*>(context.data()), context.size(), nullptr, sealed.data(), key.bytes());
    std::string out;
    out.reserve(kSealedPrefix.size() + sodium_base64_encoded_len(sealed.size(), kBase64));
    out += kSealedPrefix;
    out += base64(sealed.data(), sealed.size());
    return out;
}

std::string sealCell(const DataKey& key, std::string_view user, std::string_view entry, Column column,
                     std::string_view plain)
{
    sodiumReady();
    const auto context = cell2Context(user, entry, column);
    // A text's length shows only to the next step of 32 bytes (always one byte of padding at least).
    const std::size_t padded = (plain.size() / kPadStep + 1) * kPadStep;
    // One buffer per thread, wiped after each cell: a locked allocation per cell (guard pages,
    // mlock) would cost more than the sealing itself.
    thread_local std::vector<unsigned char> text;
    text.resize(padded);
    std::copy(plain.begin(), plain.end(), text.begin());
    std::size_t paddedSize = 0;
    // sodium_pad writes its marker byte and fills the block, so paddedSize comes out equal to
    // `padded`.
    sodium_pad(&paddedSize, text.data(), plain.size(), kPadStep, padded);
    std::vector<unsigned char>& sealed = scratch();
    sealed.resize(kNonceBytes + paddedSize + kTagBytes);
    randombytes_buf(sealed.data(), kNonceBytes);
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + kNonceBytes, nullptr, text.data(), paddedSize,
                                               reinterpret_cast<const unsigned char*>(context.data()), context.size(),
                                               nullptr, sealed.data(), key.bytes());
    // The padded plain text is wiped because the thread_local buffer outlives the call.
    sodium_memzero(text.data(), text.size());
    std::string out;
    out.reserve(kSealedPrefix.size() + kCell2Tag.size() + sodium_base64_encoded_len(sealed.size(), kBase64));
    out += kSealedPrefix;
    out += kCell2Tag;
    out += base64(sealed.data(), sealed.size());
    return out;
}

bool isSealed(std::string_view cell)
{
    return cell.substr(0, kSealedPrefix.size()) == kSealedPrefix;
}

bool isOldSealed(std::string_view cell)
{
    // A cell counts as old when kCell2Tag does not follow kSealedPrefix.
    return isSealed(cell) && cell.substr(kSealedPrefix.size(), kCell2Tag.size()) != kCell2Tag;
}

std::optional<std::size_t> openedSizeBound(std::string_view sealed)
{
    if (!isSealed(sealed))
        return std::nullopt;
    // An upper bound on the opened size, taken before decoding. Example: 32 padded bytes seal to
    // 72 bytes, which is 96 characters; 96 / 4 * 3 = 72, minus 40 gives 32.
    const std::size_t body = sealed.size() - kSealedPrefix.size() - (isOldSealed(sealed) ? 0 : kCell2Tag.size());
    const std::size_t decoded = body / 4 * 3;
    // Padded base64 always comes in groups of 4, so any other length cannot be a sealed cell.
    if (body % 4 != 0 || decoded < kNonceBytes + kTagBytes)
        return std::nullopt;
    return decoded - kNonceBytes - kTagBytes;
}

std::optional<std::size_t> openCell(const DataKey& key, std::string_view entry, Column column, std::string_view sealed,
                                    unsigned char* out)
{
    sodiumReady();
    const auto bound = openedSizeBound(sealed);
    if (!bound)
        return std::nullopt;
    std::vector<unsigned char>& bytes = scratch();
    if (!unbase64(sealed.substr(kSealedPrefix.size()), bytes) || bytes.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    const auto context = cellContext(entry, column);
    unsigned long long opened = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(out, &opened, nullptr, bytes.data() + kNonceBytes,
                                                   bytes.size() - kNonceBytes, reinterpret_cast<const unsigned char*>(context.data()), context.size(),
                                                   bytes.data(), key.bytes())
        != 0) {
        // On failure `out` is wiped up to the bound, so a caller never holds a partly opened text.
        sodium_memzero(out, *bound);
        return std::nullopt;
    }
    return static_cast<std::size_t>(opened);
}

std::optional<std::size_t> openCell(const DataKey& key, std::string_view user, std::string_view entry, Column column,
                                    std::string_view sealed, unsigned char* out)
{
    // Old cells were sealed without the user, so they go to the overload that leaves the user out.
    if (isOldSealed(sealed))
        return openCell(key, entry, column, sealed, out);
    sodiumReady();
    const auto bound = openedSizeBound(sealed);
    if (!bound)
        return std::nullopt;
    std::vector<unsigned char>& bytes = scratch();
    if (!unbase64(sealed.substr(kSealedPrefix.size() + kCell2Tag.size()), bytes) || bytes.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    const auto context = cell2Context(user, entry, column);
    unsigned long long opened = 0;
    std::size_t unpadded = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(out, &opened, nullptr, bytes.data() + kNonceBytes,
                                                   bytes.size() - kNonceBytes,
                                                   reinterpret_cast<const unsigned char*>(context.data()),
                                                   context.size(), bytes.data(), key.bytes())
            != 0
        || sodium_unpad(&unpadded, out, static_cast<std::size_t>(opened), kPadStep) != 0) {
        sodium_memzero(out, *bound);
        return std::nullopt;
    }
    // The padding bytes are wiped, and only the text's own length is returned.
    sodium_memzero(out + unpadded, static_cast<std::size_t>(opened) - unpadded);
    return unpadded;
}

std::optional<SecureBuffer> openCell(const DataKey& key, std::string_view entry, Column column, std::string_view sealed)
{
    // The user is empty, so a new-format cell opens here only if it was sealed for an empty user
    // name; old cells open either way.
    return openCell(key, {}, entry, column, sealed);
}

std::optional<SecureBuffer> openCell(const DataKey& key, std::string_view user, std::string_view entry, Column column,
                                     std::string_view sealed)
{
    const auto bound = openedSizeBound(sealed);
    if (!bound)
        return std::nullopt;
    // The buffer is sized to the bound, so either openCell can write the whole opened text into
    // it, padding included.
    SecureBuffer whole(*bound);
    const auto size = isOldSealed(sealed) ? openCell(key, entry, column, sealed, whole.data())
                                          : openCell(key, user, entry, column, sealed, whole.data());
    if (!size)
        return std::nullopt;
    if (*size == *bound)
        return whole;
    // Padding made the bound a byte or two long: the text gets a buffer of its exact size.
    SecureBuffer exact(*size);
    std::copy_n(whole.data(), *size, exact.data());
    return exact;
}

std::string listMac(const DataKey& key, std::string_view user, std::string_view items)
{
    sodiumReady();
    // A subkey of its own: the data key itself only ever seals cells.
    unsigned char subkey[crypto_generichash_KEYBYTES];
    // A subkey derived with a fixed id and context, so the list MAC never uses the same key as the
    // cells.
    crypto_kdf_derive_from_key(subkey, sizeof subkey, 1, "vblist01", key.bytes());
    const std::string message = boundTo(kListLabel, user, items);
    unsigned char mac[crypto_generichash_BYTES];
    // A keyed BLAKE2b hash over the label, the user and the items, so a list copied to another
    // user fails the check.
    crypto_generichash(mac, sizeof mac, reinterpret_cast<const unsigned char*>(message.data()), message.size(), subkey,
                       sizeof subkey);
    sodium_memzero(subkey, sizeof subkey);
    return base64(mac, sizeof mac);
}

bool sameMac(std::string_view a, std::string_view b)
{
    // sodium_memcmp needs equal lengths, so the sizes are compared first; the bytes are then
    // compared in constant time.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// One secure buffer of fixed capacity: each opened text is appended after the last, and spans_
// records its offset and length.
OpenedTexts::OpenedTexts(std::size_t capacity) : buffer_(capacity) {}

bool OpenedTexts::open(const DataKey& key, std::string_view entry, Column column, std::string_view sealed)
{
    const auto bound = openedSizeBound(sealed);
    // Refused before anything is written when the bound exceeds the space left; since the bound is
    // at least the opened size, a text that passes never overruns.
    if (!bound || *bound > buffer_.size() - used_)
        return false;
    const auto size = openCell(key, entry, column, sealed, buffer_.data() + used_);
    if (!size)
        return false;
    spans_.emplace_back(used_, *size);
    used_ += *size;
    return true;
}

void OpenedTexts::truncate(std::size_t count)
{
    if (count >= spans_.size())
        return;
    // Keeps the first `count` texts and wipes everything after them. Example: texts at offsets 0,
    // 10 and 25; truncate(1) sets used_ to 10 and wipes from 10 on.
    used_ = spans_[count].first;
    sodium_memzero(buffer_.data() + used_, buffer_.size() - used_);
    spans_.resize(count);
}

bool OpenedTexts::open(const DataKey& key, std::string_view user, std::string_view entry, Column column,
                       std::string_view sealed)
{
    const auto bound = openedSizeBound(sealed);
    if (!bound || *bound > buffer_.size() - used_)
        return false;
    const auto size = openCell(key, user, entry, column, sealed, buffer_.data() + used_);
    if (!size)
        return false;
    spans_.emplace_back(used_, *size);
    used_ += *size;
    return true;
}

std::string_view OpenedTexts::operator[](std::size_t i) const
{
    // at() throws std::out_of_range for an index past the texts. The view points into buffer_ and
    // lasts while this object does, until truncate drops that text.
    const auto [offset, length] = spans_.at(i);
    return {reinterpret_cast<const char*>(buffer_.data()) + offset, length};
}

void sodiumReady()
{
    // A function-local static is initialised once, even with several threads calling at the same
    // moment, so sodium_init runs a single time per process.
    static const bool initialised = [] {
        if (sodium_init() < 0) {
            // Without a random source nothing can be sealed safely.
            std::fputs("vorbel: libsodium could not start (no random source)\n", stderr);
            std::abort();
        }
        return true;
    }();
    (void)initialised;
}

}  // namespace accounts
