// SPDX-License-Identifier: GPL-3.0-or-later
// A protected book's list of its live entries: uid, version and number of each, authenticated
// under the book's data key (listMac). It is kept in the user's key row, after the key check
// ("<check>$list1$<mac>$<items>"), and written by every action that writes the book, in the same
// transaction. A listing checks the book's rows against it: what it does not name, what it names
// and the book lacks, and what the book holds twice is told. No Qt.
#pragma once

#include "accounts/sealing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace accounts::entry_list {

struct Item {
    std::string uid;
    std::int64_t version = 1;
    std::string number;
};
using Items = std::vector<Item>;

// The key row's check column: the key check, and the list when the book keeps one (empty otherwise).
std::pair<std::string_view, std::string_view> split(std::string_view checkColumn);

// The list's text for `items` (sorted by uid here), with its authentication.
std::string make(const DataKey& key, std::string_view user, Items items);
// The check column that holds `check` and the list of `items`.
std::string column(const DataKey& key, std::string_view user, std::string_view check, Items items);

// The items as the text holds them, unchecked (nullopt: no list of this program's making).
std::optional<Items> parse(std::string_view list);
// The items when the authentication holds under `key` and `user`; nullopt otherwise.
std::optional<Items> verify(const DataKey& key, std::string_view user, std::string_view list);

}  // namespace accounts::entry_list
