#include "store/keys.h"

// SHA-1's block function is what a round needs; OpenSSL 3 marks the low-level calls deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

namespace store::keys {

namespace {

std::string hex(const unsigned char* p, std::size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

bool readSalt(const std::string& filePath, std::string& salt)
{
    std::FILE* f = std::fopen(filePath.c_str(), "rb");
    if (!f)
        return false;
    char buf[kSaltBytes];
    const std::size_t got = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    if (got != sizeof buf)
        return false;
    salt.assign(buf, sizeof buf);
    return true;
}

void putState(const SHA_CTX& c, unsigned char* out)
{
    const SHA_LONG h[5] = {c.h0, c.h1, c.h2, c.h3, c.h4};
    for (int i = 0; i < 5; ++i) {
        out[4 * i] = static_cast<unsigned char>(h[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(h[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(h[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(h[i]);
    }
}

}  // namespace

std::string pbkdf2HmacSha1(const std::string& password, const std::string& salt, int rounds, int keyBytes)
{
    if (rounds < 1 || keyBytes < 1)
        return {};
    // HMAC's key block: a key longer than a block is hashed first.
    unsigned char block[SHA_CBLOCK] = {};
    if (password.size() > SHA_CBLOCK)
        SHA1(reinterpret_cast<const unsigned char*>(password.data()), password.size(), block);
    else
        std::memcpy(block, password.data(), password.size());
    unsigned char pad[SHA_CBLOCK];
    SHA_CTX inner, outer;
    for (int i = 0; i < SHA_CBLOCK; ++i)
        pad[i] = block[i] ^ 0x36;
    SHA1_Init(&inner);
    SHA1_Update(&inner, pad, sizeof pad);
    for (int i = 0; i < SHA_CBLOCK; ++i)
        pad[i] = block[i] ^ 0x5c;
    SHA1_Init(&outer);
    SHA1_Update(&outer, pad, sizeof pad);

    // Every later round hashes one 20-byte digest after a pad: one block, padded once here.
    unsigned char u[SHA_CBLOCK] = {};
    u[SHA_DIGEST_LENGTH] = 0x80;
    const unsigned bits = (SHA_CBLOCK + SHA_DIGEST_LENGTH) * 8;
    u[SHA_CBLOCK - 2] = static_cast<unsigned char>(bits >> 8);
    u[SHA_CBLOCK - 1] = static_cast<unsigned char>(bits);

    std::string out;
    out.reserve(static_cast<std::size_t>(keyBytes));
    for (std::uint32_t index = 1; out.size() < static_cast<std::size_t>(keyBytes); ++index) {
        const unsigned char be[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                     static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
        SHA_CTX c = inner;
        SHA1_Update(&c, salt.data(), salt.size());
        SHA1_Update(&c, be, sizeof be);
        SHA1_Final(u, &c);
        c = outer;
        SHA1_Update(&c, u, SHA_DIGEST_LENGTH);
        SHA1_Final(u, &c);
        unsigned char t[SHA_DIGEST_LENGTH];
        std::memcpy(t, u, sizeof t);
        for (int round = 1; round < rounds; ++round) {
            c = inner;
            SHA1_Transform(&c, u);
            putState(c, u);
            c = outer;
            SHA1_Transform(&c, u);
            putState(c, u);
            for (int i = 0; i < SHA_DIGEST_LENGTH; ++i)
                t[i] ^= u[i];
        }
        out.append(reinterpret_cast<const char*>(t),
                   std::min<std::size_t>(sizeof t, static_cast<std::size_t>(keyBytes) - out.size()));
    }
    return out;
}

std::string deriveKeyHex(const std::string& password, const std::string& salt)
{
    const std::string key = pbkdf2HmacSha1(password, salt, kRounds, kKeyBytes);
    return hex(reinterpret_cast<const unsigned char*>(key.data()), key.size());
}

namespace {

// A handful of files and passwords per process at most; the bound only guards against misuse.
// A derivation under way is in the map already, so a second caller waits for it.
std::mutex mutex;
std::map<std::pair<std::string, std::string>, std::shared_future<std::string>> cache;
constexpr std::size_t kCacheBound = 64;

}  // namespace

void forgetDerivedKeys()
{
    std::lock_guard lock(mutex);
    cache.clear();
}

std::string rawKeyFor(const std::string& filePath, const std::string& password)
{
    std::string salt;
    if (!readSalt(filePath, salt))
        return {};

    auto id = std::make_pair(password, salt);
    std::promise<std::string> derived;
    std::shared_future<std::string> key;
    bool ours = false;
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(id); it != cache.end()) {
            key = it->second;
        } else {
            if (cache.size() >= kCacheBound)
                cache.clear();
            key = derived.get_future().share();
            cache.emplace(id, key);
            ours = true;
        }
    }
    if (!ours)
        return key.get();
    const std::string keyHex = deriveKeyHex(password, salt);
    std::string raw = "x'" + keyHex + hex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size()) + "'";
    derived.set_value(std::move(raw));
    return key.get();
}

DeriveAhead::DeriveAhead(std::string filePath, std::string password, std::function<void()> done)
{
    try {
        thread_ = std::thread([path = std::move(filePath), pw = std::move(password), done] {
            rawKeyFor(path, pw);
            if (done)
                done();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the first open derives the key itself.
        if (done)
            done();
    }
}

DeriveAhead::~DeriveAhead()
{
    if (thread_.joinable())
        thread_.join();
}

}  // namespace store::keys
