// SPDX-License-Identifier: GPL-3.0-or-later
#include "accounts/keyring.h"

#include <map>
#include <mutex>
#include <utility>

namespace accounts::keyring {

namespace {

// Holds the key check taken when the key was kept, so find() can tell whether the book is still
// sealed under this key.
struct Kept {
    DataKey key;
    std::string check;
};

std::mutex& guard()
{
    static std::mutex m;
    return m;
}

std::map<std::string, Kept>& kept()
{
    static std::map<std::string, Kept> keys;
    return keys;
}

}  // namespace

void keep(const std::string& user, DataKey key)
{
    // The check is computed before the lock is taken, so the lock covers only the map update.
    std::string check = keyCheck(key);
    const std::lock_guard lock(guard());
    kept().insert_or_assign(user, Kept{std::move(key), std::move(check)});
}

const DataKey* find(const std::string& user, std::string_view check)
{
    const std::lock_guard lock(guard());
    const auto it = kept().find(user);
    if (it == kept().end() || it->second.check != check)
        return nullptr;
    // The pointer is used after the lock is released; std::map nodes keep their address while
    // other users' keys are added.
    return &it->second.key;
}

bool holds(const std::string& user)
{
    const std::lock_guard lock(guard());
    return kept().count(user) != 0;
}

void forget(const std::string& user)
{
    const std::lock_guard lock(guard());
    kept().erase(user);
}

void forgetAll()
{
    const std::lock_guard lock(guard());
    kept().clear();
}

}  // namespace accounts::keyring
