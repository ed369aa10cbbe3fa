#include "store/keys.h"

#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <mutex>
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

}  // namespace

std::string deriveKeyHex(const std::string& password, const std::string& salt)
{
    unsigned char key[kKeyBytes];
    if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()),
                               reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                               kRounds, kKeyBytes, key) != 1)
        return {};
    return hex(key, sizeof key);
}

namespace {

// A handful of files and passwords per process at most; the bound only guards against misuse.
std::mutex mutex;
std::map<std::pair<std::string, std::string>, std::string> cache;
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
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(id); it != cache.end())
            return it->second;
    }
    const std::string keyHex = deriveKeyHex(password, salt);
    if (keyHex.empty())
        return {};
    std::string raw = "x'" + keyHex + hex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size()) + "'";
    std::lock_guard lock(mutex);
    if (cache.size() >= kCacheBound)
        cache.clear();
    cache.emplace(std::move(id), raw);
    return raw;
}

}  // namespace store::keys
