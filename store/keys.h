// SPDX-License-Identifier: GPL-3.0-or-later
// Raw SQLCipher keys, derived once per process for each password and file salt, and the one file
// format they are derived for.
#pragma once

#include <functional>
#include <string>
#include <thread>

struct sqlite3;

namespace store::keys {

// Every store has SQLCipher 3's format, whatever library opens it: 1,024-byte pages, HMAC-SHA1,
// and its key derivation: PBKDF2-HMAC-SHA1, 64,000 rounds, 32-byte key, the file's first 16
// bytes as salt.
inline constexpr int kRounds = 64000;
inline constexpr int kKeyBytes = 32;
inline constexpr int kSaltBytes = 16;

// "x'<64 hex key><32 hex salt>'" for the file as it is now, or "" when its salt cannot be read
// (missing, unreadable, or shorter than a salt: no store at all). A derivation of the same key
// already under way in another thread is waited for, not run twice.
std::string rawKeyFor(const std::string& filePath, const std::string& password);

// Keys a connection opened just now and selects the store format on it, before its first read.
// `key` is the passphrase or a raw key from rawKeyFor. False when the library refuses either.
bool keyConnection(sqlite3* db, const std::string& key);

// The SQLCipher version the library reports when it runs ("3.4.1", "4.5.5 community"), or "".
const std::string& libraryVersion();

// Forgets every derived key, so the next open derives again as the first in a process does (benchmarks).
void forgetDerivedKeys();

// The derivation itself, uncached (tests and benchmarks).
std::string deriveKeyHex(const std::string& password, const std::string& salt);

// PBKDF2-HMAC-SHA1, Nettle's: it hashes the key's two HMAC pads once, so each round costs two
// SHA-1 blocks. Empty when rounds or keyBytes are below 1.
std::string pbkdf2HmacSha1(const std::string& password, const std::string& salt, int rounds, int keyBytes);

// Derives the key of a store file in a thread of its own, so that the first open finds it
// ready or waits for it. `done`, when given, runs in that thread once the key is known (or known
// not to be derivable). The thread is joined when the object goes.
class DeriveAhead {
public:
    DeriveAhead(std::string filePath, std::string password, std::function<void()> done = {});
    ~DeriveAhead();
    DeriveAhead(const DeriveAhead&) = delete;
    DeriveAhead& operator=(const DeriveAhead&) = delete;

private:
    std::thread thread_;
};

}  // namespace store::keys
