// SPDX-License-Identifier: GPL-3.0-or-later
// The store's own problems, one vocabulary for every result that can meet them: the store's
// failures, the account core's outcomes, the checks and copies of backups.
//
// Such a result is an enum whose problem values are `carried(Problem::X)` and that says which it
// carries (kCarries); problemOf then reads the problem out of any of them, and carrying turns a
// problem into another such enum, so a problem passes between layers without a table per pair.
// A switch over the result still names every value, so a new problem fails the build where it is
// not worded.
#pragma once

#include <optional>
#include <type_traits>

namespace store {

enum class Problem {
    Busy,        // another program held the store's lock for longer than the wait allows
    Damaged,     // the file is damaged
    NotAStore,   // no store this program opens: another kind of file, another key, too short
    Unreadable,  // the file could not be opened, read or written (missing, I/O error, no access)
    ReadOnly,    // a change refused because the file or its folder cannot be written
    Full,        // the disk (or the file system's quota) had no room for the change
};

inline constexpr Problem kEveryProblem[] = {Problem::Busy,       Problem::Damaged,  Problem::NotAStore,
                                            Problem::Unreadable, Problem::ReadOnly, Problem::Full};

// Above every value a result has of its own.
inline constexpr int kCarriedBase = 1000;
constexpr int carried(Problem p)
{
    return kCarriedBase + static_cast<int>(p);
}
constexpr unsigned problemBit(Problem p)
{
    return 1u << static_cast<unsigned>(p);
}
template <class... P>
constexpr unsigned problemBits(P... p)
{
    return (0u | ... | problemBit(p));
}

// Which problems an enum carries; set beside the enum.
template <class E>
inline constexpr unsigned kCarries = 0;

template <class E>
concept CarriesProblems = std::is_enum_v<E> && (kCarries<E> != 0);

template <CarriesProblems E>
constexpr std::optional<Problem> problemOf(E e)
{
    const int v = static_cast<int>(e);
    if (v < kCarriedBase)
        return std::nullopt;
    const auto p = static_cast<Problem>(v - kCarriedBase);
    if ((kCarries<E> & problemBit(p)) == 0)
        return std::nullopt;
    return p;
}

// The store itself could not be used, as opposed to one change being refused (ReadOnly).
constexpr bool isStoreProblem(Problem p)
{
    return p != Problem::ReadOnly;
}
template <CarriesProblems E>
constexpr bool isStoreProblem(E e)
{
    const std::optional<Problem> p = problemOf(e);
    return p && isStoreProblem(*p);
}

// The same problem in another result, when that result carries it.
template <CarriesProblems E>
constexpr std::optional<E> carrying(Problem p)
{
    if ((kCarries<E> & problemBit(p)) == 0)
        return std::nullopt;
    return static_cast<E>(carried(p));
}

// A problem of `from` as a `To` that carries every problem `from` can have.
template <CarriesProblems To, CarriesProblems From>
    requires((kCarries<From> & ~kCarries<To>) == 0)
constexpr std::optional<To> sameProblem(From from)
{
    const std::optional<Problem> p = problemOf(from);
    if (!p)
        return std::nullopt;
    return static_cast<To>(carried(*p));
}

}  // namespace store
