// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the texts a store gives that the program decodes before it trusts them: sealed entry
// texts, wrapped data keys and verifiers (their shape and cost; no derivation runs on them here).
// A text sealed from the input opens back to it.
#include "accounts/sealing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const accounts::DataKey key = accounts::DataKey::random();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first byte, when there is one, splits the entry's number from the cell.
    const std::size_t split = size == 0 ? 0 : std::min<std::size_t>(data[0], size - 1);
    const std::string_view entry = text.substr(size == 0 ? 0 : 1, split);
    const std::string_view cell = text.substr(size == 0 ? 0 : 1 + split);

    accounts::isSealed(cell);
    accounts::looksLikeVerifier(text);
    accounts::verifierBelowCost(text);
    accounts::wrappedCost(text);
    if (const std::optional<std::size_t> bound = accounts::openedSizeBound(cell)) {
        std::vector<unsigned char> out(*bound + 1);
        const std::optional<std::size_t> opened =
            accounts::openCell(key, entry, accounts::Column::Note, cell, out.data());
        if (opened && *opened > *bound) std::abort();
    }
    accounts::openCell(key, entry, accounts::Column::Account, cell);

    const std::string sealed = accounts::sealCell(key, entry, accounts::Column::Password, cell);
    const std::optional<accounts::SecureBuffer> back = accounts::openCell(key, entry, accounts::Column::Password, sealed);
    if (!back || back->size() != cell.size()
        || (!cell.empty() && std::memcmp(back->data(), cell.data(), cell.size()) != 0))
        std::abort();
    return 0;
}
