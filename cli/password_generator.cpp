// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/password_generator.h"

#include <cerrno>
#include <vector>

#include <sys/random.h>

namespace cli {

namespace {

// Each class's characters in the order the alphabet joins them, so an index from uniformBelow
// always falls on the same character for the same rule.
constexpr const char* kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr const char* kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* kDigits = "0123456789";
constexpr const char* kSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
// Dropped from every class when excludeSimilar is set; '|' matters only when symbols are named.
constexpr std::string_view kSimilar = "0O1lI|";

// One string per class wanted, in the fixed order lower, upper, digits, symbols. A class that
// exclusion left empty would not be added, so everyGroup never asks for a class with nothing to
// draw.
std::vector<std::string> groups(const PasswordRule& rule)
{
    // With no class named, letters and digits are used but symbols are not: 26 + 26 + 10 = 62
    // characters, or 57 once excludeSimilar drops 0 O 1 l I.
    const bool none = !rule.lower && !rule.upper && !rule.digits && !rule.symbols;
    std::vector<std::string> out;
    const auto add = [&](bool wanted, const char* chars) {
        if (!wanted) return;
        std::string g;
        for (const char* c = chars; *c != '\0'; ++c)
            if (!rule.excludeSimilar || kSimilar.find(*c) == std::string_view::npos) g += *c;
        if (!g.empty()) out.push_back(g);
    };
    add(none || rule.lower, kLower);
    add(none || rule.upper, kUpper);
    add(none || rule.digits, kDigits);
    add(rule.symbols, kSymbols);
    return out;
}

}  // namespace

std::string alphabet(const PasswordRule& rule)
{
    std::string all;
    for (const std::string& g : groups(rule)) all += g;
    return all;
}

// getrandom may return fewer bytes than asked, so the loop carries on from where it stopped. EINTR
// is tried again; any other error gives false and leaves the buffer partly filled.
bool kernelRandom(void* buffer, std::size_t size)
{
    auto* p = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::getrandom(p, size, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::uint32_t> uniformBelow(std::uint32_t bound, const RandomBytes& random)
{
    if (bound == 0) return std::nullopt;
    // 2^32 mod bound, computed in 32 bits: the lowest draws that a full last round would not cover.
    const std::uint32_t skip = static_cast<std::uint32_t>(-bound) % bound;
    for (;;) {
        std::uint32_t draw = 0;
        if (!random(&draw, sizeof draw)) return std::nullopt;
        if (draw >= skip) return draw % bound;
    }
}

GeneratedPassword generatePassword(const PasswordRule& rule, const RandomBytes& random)
{
    if (rule.length < 1 || rule.length > kLongestPassword) return {Generated::BadLength, {}};
    const std::vector<std::string> classes = groups(rule);
    // Each class needs a place of its own. Length 3 with four classes could never succeed, and the
    // loop below would never end, so it is refused here.
    if (rule.everyGroup && static_cast<std::size_t>(rule.length) < classes.size())
        return {Generated::TooShortForEveryGroup, {}};
    const std::string chars = alphabet(rule);
    // Whole passwords are drawn until one has every class. Patching a missing class into an
    // existing password would make some passwords likelier than others.
    for (;;) {
        std::string text;
        text.reserve(static_cast<std::size_t>(rule.length));
        for (int i = 0; i < rule.length; ++i) {
            const auto pick = uniformBelow(static_cast<std::uint32_t>(chars.size()), random);
            // A source failure midway discards what was drawn; no partial password is returned.
            if (!pick) return {Generated::NoRandomness, {}};
            text += chars[*pick];
        }
        bool complete = true;
        if (rule.everyGroup)
            for (const std::string& g : classes)
                complete = complete && text.find_first_of(g) != std::string::npos;
        if (complete) return {Generated::Done, std::move(text)};
    }
}

}  // namespace cli
