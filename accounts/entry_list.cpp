// SPDX-License-Identifier: GPL-3.0-or-later
#include "accounts/entry_list.h"

#include <algorithm>
#include <charconv>

namespace accounts::entry_list {

namespace {

// Marks where a list starts: split() finds it anywhere in the check column, and parts() requires
// it at the front.
constexpr std::string_view kHead = "$list1$";

// Numbers are the store's texts: written as hex, so that no text can break the list's syntax.
std::string hexOf(std::string_view text)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        // High nibble first, in lower case: a number "12" (bytes 0x31 0x32) becomes "3132", and an
        // empty number gives an empty field.
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

std::optional<std::string> fromHex(std::string_view hex)
{
    // Each byte takes two digits, so an odd length cannot be a list this code made.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (ec != std::errc() || end != hex.data() + i + 2)
            return std::nullopt;
        out += static_cast<char>(value);
    }
    return out;
}

std::string itemsText(Items& items)
{
    // Sorting by uid makes the text, and so its MAC, the same whatever order the caller gave. Each
    // item becomes "<uid>,<version>,<hex number>;", so uid u, version 3 and number "12" give
    // "u,3,3132;".
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.uid < b.uid; });
    std::string text;
    text.reserve(items.size() * 48);
    for (const Item& item : items) {
        text += item.uid;
        text += ',';
        text += std::to_string(item.version);
        text += ',';
        text += hexOf(item.number);
        text += ';';
    }
    return text;
}

// "<mac>$<items>" after the head.
std::optional<std::pair<std::string_view, std::string_view>> parts(std::string_view list)
{
    // The MAC is the text between the head and the next '$', and the items text is everything
    // after that '$'.
    if (list.substr(0, kHead.size()) != kHead)
        return std::nullopt;
    list.remove_prefix(kHead.size());
    const std::size_t dollar = list.find('$');
    if (dollar == std::string_view::npos)
        return std::nullopt;
    return std::pair{list.substr(0, dollar), list.substr(dollar + 1)};
}

}  // namespace

std::pair<std::string_view, std::string_view> split(std::string_view checkColumn)
{
    // Without the head, the whole column is the key check and the list is empty.
    const std::size_t at = checkColumn.find(kHead);
    if (at == std::string_view::npos)
        return {checkColumn, {}};
    return {checkColumn.substr(0, at), checkColumn.substr(at)};
}

std::string make(const DataKey& key, std::string_view user, Items items)
{
    const std::string text = itemsText(items);
    // listMac gets only the sorted items text, together with the key and user; the head and the
    // '$' are not passed to it.
    return std::string(kHead) + listMac(key, user, text) + "$" + text;
}

std::string column(const DataKey& key, std::string_view user, std::string_view check, Items items)
{
    return std::string(check) + make(key, user, std::move(items));
}

std::optional<Items> parse(std::string_view list)
{
    const auto p = parts(list);
    if (!p)
        return std::nullopt;
    Items items;
    std::string_view rest = p->second;
    // Every item must end in ';', so trailing text without one rejects the whole list, and an
    // empty items part gives no items.
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view one = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        const std::size_t c1 = one.find(',');
        // A missing first comma leaves c2 at npos as well, which rejects the item. Any further
        // commas fall into the number field, where fromHex fails on them.
        const std::size_t c2 = c1 == std::string_view::npos ? c1 : one.find(',', c1 + 1);
        if (c2 == std::string_view::npos)
            return std::nullopt;
        Item item;
        item.uid = std::string(one.substr(0, c1));
        const std::string_view version = one.substr(c1 + 1, c2 - c1 - 1);
        const auto [vend, vec] = std::from_chars(version.data(), version.data() + version.size(), item.version);
        std::optional<std::string> number = fromHex(one.substr(c2 + 1));
        // One bad field rejects the entire list; the item is not just skipped.
        if (vec != std::errc() || vend != version.data() + version.size() || !number)
            return std::nullopt;
        item.number = std::move(*number);
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<Items> verify(const DataKey& key, std::string_view user, std::string_view list)
{
    const auto p = parts(list);
    // The MAC is checked over the raw items text before anything is parsed, and parse() then reads
    // that same text again.
    if (!p || !sameMac(listMac(key, user, p->second), p->first))
        return std::nullopt;
    return parse(list);
}

}  // namespace accounts::entry_list
