// Raw SQLCipher keys, derived once per process for each password and file salt.
#pragma once

#include <string>

namespace store::keys {

// SQLCipher 3's defaults: PBKDF2-HMAC-SHA1, 64,000 rounds, 32-byte key, the file's first 16 bytes as salt.
inline constexpr int kRounds = 64000;
inline constexpr int kKeyBytes = 32;
inline constexpr int kSaltBytes = 16;

// "x'<64 hex key><32 hex salt>'" for the file as it is now, or "" when its salt cannot be read
// (missing, unreadable, or shorter than a salt: no store at all).
std::string rawKeyFor(const std::string& filePath, const std::string& password);

// Forgets every derived key, so the next open derives again as the first in a process does (benchmarks).
void forgetDerivedKeys();

// The derivation itself, uncached (tests and benchmarks).
std::string deriveKeyHex(const std::string& password, const std::string& salt);

}  // namespace store::keys
