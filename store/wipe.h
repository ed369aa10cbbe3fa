// SPDX-License-Identifier: GPL-3.0-or-later
// Memory that held entry texts is overwritten before it goes back to the allocator, so freed
// heap keeps no passwords.
#pragma once

#include <cstddef>
#include <new>
#include <string>

namespace store {

// Overwrites n bytes with zeros; the compiler may not leave it out as a dead store.
void wipe(void* p, std::size_t n) noexcept;

// Wipes every block it frees: the old block of a growing string too, not only the last.
template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() noexcept = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept
    {
        wipe(p, n * sizeof(T));
        ::operator delete(p);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept
    {
        return true;
    }
};

// Text that is wiped when its buffer is freed or replaced. A short text lives inside the object
// itself (no heap block); the holder wipes that with wipeText before letting go.
using WipedText = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

inline void wipeText(WipedText& s) noexcept
{
    // Up to its capacity: bytes past the end are left from longer texts it held.
    wipe(s.data(), s.capacity());
}

}  // namespace store
