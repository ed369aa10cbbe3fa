// SPDX-License-Identifier: GPL-3.0-or-later
// Passwords from the kernel's random source. No Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace cli {

struct PasswordRule {
    int length = 20;
    bool lower = false, upper = false, digits = false, symbols = false;  // none named: letters and digits
    bool excludeSimilar = false;  // leave out characters easily taken for one another (0 O 1 l I |)
    bool everyGroup = false;      // at least one character of every class named
};

inline constexpr int kLongestPassword = 4096;

// The characters the rule draws from, in a fixed order.
std::string alphabet(const PasswordRule& rule);

// Fills the buffer with random bytes; false when the source fails.
using RandomBytes = std::function<bool(void* buffer, std::size_t size)>;
bool kernelRandom(void* buffer, std::size_t size);  // getrandom(2)

// A number in [0, bound), each equally likely: draws that would favour the low numbers (the
// remainder of 2^32 by bound) are drawn again. nullopt when the source fails.
std::optional<std::uint32_t> uniformBelow(std::uint32_t bound, const RandomBytes& random);

enum class Generated { Done, BadLength, TooShortForEveryGroup, NoRandomness };
struct GeneratedPassword {
    Generated outcome = Generated::Done;
    std::string text;
};
// Each character drawn uniformly from the alphabet; with everyGroup, whole passwords lacking a
// class are drawn again, so every password that has all classes stays equally likely.
GeneratedPassword generatePassword(const PasswordRule& rule, const RandomBytes& random = kernelRandom);

}  // namespace cli
