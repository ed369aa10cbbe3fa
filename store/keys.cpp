// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/keys.h"

#include <nettle/pbkdf2.h>

#include <cstdint>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

namespace store::keys {

namespace {

// Each byte becomes two uppercase hex digits, high half first: a byte of 0xA5 gives "A5", so n
// bytes give 2n characters.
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

// Reads exactly the file's first kSaltBytes bytes. A missing, unreadable or shorter file gives
// false, and rawKeyFor then returns "" rather than a key.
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

}  // namespace

std::string pbkdf2HmacSha1(const std::string& password, const std::string& salt, int rounds, int keyBytes)
{
    // Checked before the sizes are cast: a negative keyBytes would become a huge buffer size.
    if (rounds < 1 || keyBytes < 1)
        return {};
    std::string out(static_cast<std::size_t>(keyBytes), '\0');
    pbkdf2_hmac_sha1(password.size(), reinterpret_cast<const std::uint8_t*>(password.data()),
                     static_cast<unsigned>(rounds), salt.size(), reinterpret_cast<const std::uint8_t*>(salt.data()),
                     out.size(), reinterpret_cast<std::uint8_t*>(out.data()));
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
// Keyed by password and salt, not by path: a file replaced by one with another salt derives again.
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
            // Clearing drops only the map's copies; callers already holding a shared_future still
            // get their key.
            if (cache.size() >= kCacheBound)
                cache.clear();
            key = derived.get_future().share();
            cache.emplace(id, key);
            ours = true;
        }
    }
    // Another thread made this entry, so this one blocks on its future instead of deriving twice.
    if (!ours)
        return key.get();
    // Runs outside the lock, so lookups for other files are not held up by the slow derivation.
    const std::string keyHex = deriveKeyHex(password, salt);
    // 32 key bytes give 64 hex digits and 16 salt bytes give 32, so the raw key is 99 characters
    // with "x'" and the closing quote.
    std::string raw = "x'" + keyHex + hex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size()) + "'";
    derived.set_value(std::move(raw));
    return key.get();
}

DeriveAhead::DeriveAhead(std::string filePath, std::string password, std::function<void()> done)
{
    try {
        // The path and password are moved in, so the thread owns its own copies.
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
    // Joining here keeps the thread from outliving the object; a thread that could not be started
    // is not joinable.
    if (thread_.joinable())
        thread_.join();
}

}  // namespace store::keys
