// SPDX-License-Identifier: GPL-3.0-or-later
// What a protected book costs: a sign-in's one Argon2id derivation (right and wrong password alike),
// the earlier format's verifier and unwrapping, opening 1,000 entries of three sealed cells each, a
// protected sign-in with its listing, an add and a delete on a protected book of 10,000 entries
// (each checks and rewrites the book's list), and protecting and unprotecting 200,000 entries.
//   build/bench/bench_sealing --benchmark_repetitions=3
#include "accounts/protection.h"
#include "accounts/sealing.h"
#include "store/new_store.h"
#include "store/statements.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

using namespace accounts;

namespace {

const std::string kPassword = "口令1234";

// 1,000 entries of account, password and note, sealed as a protected book stores them.
struct Book {
    DataKey key = DataKey::random();
    std::vector<std::string> cells;
    std::size_t capacity = 0;
    explicit Book(int entries)
    {
        cells.reserve(static_cast<std::size_t>(entries) * 3);
        for (int n = 1; n <= entries; ++n) {
            const std::string tail = std::to_string(n);
            cells.push_back(sealCell(key, tail, Column::Account, "user" + tail + "@example.org"));
            cells.push_back(sealCell(key, tail, Column::Password, "Pw-" + tail + "-x7Kq2mZ"));
            cells.push_back(sealCell(key, tail, Column::Note, "备注 for account number " + tail));
        }
        for (const auto& c : cells)
            capacity += *openedSizeBound(c);
    }
};

void openAll(const Book& book, const DataKey& key)
{
    OpenedTexts texts(book.capacity);
    for (std::size_t i = 0; i < book.cells.size(); ++i) {
        if (!texts.open(key, std::to_string(i / 3 + 1), static_cast<Column>(i % 3 + 1), book.cells[i]))
            std::abort();
    }
    benchmark::DoNotOptimize(texts[texts.count() - 1].data());
}

void BM_VerifierCheck(benchmark::State& state)
{
    const std::string verifier = makeVerifier(kPassword, kSignInCost);
    const std::string typed = state.range(0) ? kPassword : "wrong password";
    const VerifierCheck expected = state.range(0) ? VerifierCheck::Match : VerifierCheck::Mismatch;
    for (auto _ : state) {
        if (checkVerifier(verifier, typed) != expected)
            std::abort();
    }
    state.SetLabel(state.range(0) ? "right password" : "wrong password");
}
BENCHMARK(BM_VerifierCheck)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_UnwrapDataKey(benchmark::State& state)
{
    const DataKey key = DataKey::random();
    const std::string wrapped = wrapDataKey(key, kPassword, kSignInCost);
    for (auto _ : state) {
        if (unwrapDataKey(wrapped, kPassword).outcome != Unwrap::Opened)
            std::abort();
    }
}
BENCHMARK(BM_UnwrapDataKey)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Open1000Entries(benchmark::State& state)
{
    static const Book book(1000);
    for (auto _ : state)
        openAll(book, book.key);
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_Open1000Entries)->Unit(benchmark::kMillisecond)->UseRealTime();

// A sign-in's two derivations side by side (openBook), with the right password and a wrong one.
void BM_OpenBook(benchmark::State& state)
{
    const DataKey key = DataKey::random();
    const std::string verifier = makeVerifier(kPassword, kSignInCost);
    const std::string wrapped = wrapDataKey(key, kPassword, kSignInCost);
    const std::string typed = state.range(0) ? kPassword : "wrong password";
    for (auto _ : state) {
        if ((openBook(verifier, wrapped, typed).outcome == BookOpening::Opened) != (state.range(0) == 1))
            std::abort();
    }
    state.SetLabel(state.range(0) ? "right password" : "wrong password");
}
BENCHMARK(BM_OpenBook)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

// The sealing share of a protected sign-in with 1,000 entries: open the book, then every cell.
// The store's own reads come on top (the sign-in benchmarks).
void BM_SignInSealingWork(benchmark::State& state)
{
    static const Book book(1000);
    const std::string verifier = makeVerifier(kPassword, kSignInCost);
    const std::string wrapped = wrapDataKey(book.key, kPassword, kSignInCost);
    for (auto _ : state) {
        const OpenedBook opened = openBook(verifier, wrapped, kPassword);
        if (!opened.key)
            std::abort();
        openAll(book, *opened.key);
    }
}
BENCHMARK(BM_SignInSealingWork)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

// The current sign-in: one derivation at the tuned cost, then the key unwrapped (right password) or
// not (wrong password).
void BM_OpenSignIn(benchmark::State& state)
{
    const DataKey key = DataKey::random();
    const std::optional<BookSeal> seal = sealBook(key, "alice", kPassword, sealingCost());
    if (!seal)
        std::abort();
    const std::string typed = state.range(0) ? kPassword : "wrong password";
    for (auto _ : state) {
        if ((openSignIn("alice", seal->mark, seal->wrapped, typed, kSignInCost).outcome == BookOpening::Opened)
            != (state.range(0) == 1))
            std::abort();
    }
    state.SetLabel(std::string(state.range(0) ? "right password" : "wrong password") + ", " + seal->mark.substr(0, 30));
}
BENCHMARK(BM_OpenSignIn)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

void BM_SealCell(benchmark::State& state)
{
    const DataKey key = DataKey::random();
    for (auto _ : state)
        benchmark::DoNotOptimize(sealCell(key, "1", Column::Note, "备注 for account number 1"));
}
BENCHMARK(BM_SealCell);

// A store with two users of 1,000 entries each, "plain" and "sealed" (protected at the sign-in
// cost), made once per run in the temporary folder.
const std::string& twoBooks()
{
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("bench_sealing_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "management.mdb").string();
        if (store::writeEmptyStore(file) != store::NewStore::Written)
            std::abort();
        store::Connection c;
        c.open(file, store::kDatabasePassword);
        for (const std::string user : {"plain", "sealed"}) {
            if (accounts::createUser(c, user, kPassword, kPassword).outcome != accounts::Outcome::Done)
                std::abort();
            c.begin();
            for (int n = 1; n <= 1000; ++n) {
                const std::string tail = std::to_string(n);
                c.execute(store::sql::entryInsert(user, tail, "user" + tail + "@example.org", "Pw-" + tail + "-x7Kq2mZ",
                                                  "备注 for account number " + tail));
            }
            c.commit();
        }
        if (accounts::protectUser(c, "sealed", kPassword) != accounts::Outcome::Done)
            std::abort();
        // The same plain book in a store that has never held a protected one (no keys table).
        const std::string alone = (dir / "plain-alone.mdb").string();
        store::writeEmptyStore(alone);
        store::Connection a;
        a.open(alone, store::kDatabasePassword);
        accounts::createUser(a, "plain", kPassword, kPassword);
        a.begin();
        for (int n = 1; n <= 1000; ++n) {
            const std::string tail = std::to_string(n);
            a.execute(store::sql::entryInsert("plain", tail, "user" + tail + "@example.org", "Pw-" + tail + "-x7Kq2mZ",
                                              "备注 for account number " + tail));
        }
        a.commit();
        std::atexit([] { std::filesystem::remove_all(std::filesystem::path(twoBooks()).parent_path()); });
        return file;
    }();
    return path;
}

// What a sign-in asks of the account core, as the windows do it: the sign-in check, then the
// listing of the book, each on a fresh connection (the login window's, then the main window's).
// Arg 1: the protected book; 0: the plain one beside it; 2: the plain one in a store without any.
void BM_SignInAndList1000(benchmark::State& state)
{
    const std::string& books = twoBooks();
    const std::string file = state.range(0) == 2 ? (std::filesystem::path(books).parent_path() / "plain-alone.mdb").string()
                                                 : books;
    const std::string user = state.range(0) == 1 || state.range(0) == 3 ? "sealed" : "plain";
    for (auto _ : state) {
        store::Connection login;
        login.open(file, store::kDatabasePassword);
        if (state.range(0) == 3) {
            if (accounts::checkSignIn(login, user, "wrong password") != accounts::Outcome::WrongPassword)
                std::abort();
            continue;
        }
        if (accounts::checkSignIn(login, user, kPassword) != accounts::Outcome::Done)
            std::abort();
        store::Connection book;
        book.open(file, store::kDatabasePassword);
        if (accounts::listEntries(book, user).entries.size() != 1000)
            std::abort();
    }
    state.SetLabel(state.range(0) == 1   ? "protected"
                   : state.range(0) == 3 ? "protected, wrong password (sign-in only)"
                   : state.range(0) == 2 ? "plain, no protected book in the store"
                                         : "plain");
}
BENCHMARK(BM_SignInAndList1000)->Arg(0)->Arg(1)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime()->UseRealTime();

// An add and the deletion of the entry added, on a protected book of 10,000 entries, signed in:
// each checks the book's list and writes it anew.
// A new store at `file` whose plain user "big" has `entries` entries, left open in `c`.
void writeBigBook(store::Connection& c, const std::string& file, int entries)
{
    if (store::writeEmptyStore(file) != store::NewStore::Written)
        std::abort();
    c.open(file, store::kDatabasePassword);
    if (accounts::createUser(c, "big", kPassword, kPassword).outcome != accounts::Outcome::Done)
        std::abort();
    c.begin();
    for (int n = 1; n <= entries; ++n) {
        const std::string tail = std::to_string(n);
        c.execute(store::sql::entryInsert("big", tail, "user" + tail + "@example.org", "Pw-" + tail + "-x7Kq2mZ",
                                          "备注 for account number " + tail));
    }
    c.commit();
}

void BM_ProtectedAddDelete10k(benchmark::State& state)
{
    // The framework may call this more than once: a key kept from the call before would make the
    // new plain "big" a book that lost its protection.
    accounts::signOut();
    const auto dir = std::filesystem::temp_directory_path() / ("bench_list_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "management.mdb").string();
    store::Connection c;
    writeBigBook(c, file, 10000);
    if (accounts::protectUser(c, "big", kPassword) != accounts::Outcome::Done
        || accounts::checkSignIn(c, "big", kPassword) != accounts::Outcome::Done)
        std::abort();
    // The first write stores the book's identities (once per book): not what is measured.
    if (accounts::addEntry(c, "big", "first", "First-Pw", "").outcome != accounts::Outcome::Done)
        std::abort();
    for (auto _ : state) {
        const accounts::Added added = accounts::addEntry(c, "big", "new-account", "New-Pw-1", "note");
        if (added.outcome != accounts::Outcome::Done
            || accounts::deleteEntry(c, "big", {added.number, "new-account", "New-Pw-1", "note"}) != accounts::Outcome::Done)
            std::abort();
    }
    c.close();
    accounts::signOut();
    std::filesystem::remove_all(dir);
    state.SetLabel("add + delete");
}
BENCHMARK(BM_ProtectedAddDelete10k)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// protect, then unprotect, of one book of 200,000 entries. The plain store is made once; protect
// runs on a copy of it, and unprotect on a copy of what protect made.
std::filesystem::path protectionFolder()
{
    static const auto dir = [] {
        const auto d = std::filesystem::temp_directory_path() / ("bench_protect_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] { std::filesystem::remove_all(protectionFolder()); });
        store::Connection c;
        writeBigBook(c, (d / "plain.mdb").string(), 200000);
        return d;
    }();
    return dir;
}

void BM_Protection200k(benchmark::State& state)
{
    const bool protect = state.range(0) == 1;
    const auto dir = protectionFolder();
    const auto work = dir / "management.mdb";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(dir / (protect ? "plain.mdb" : "sealed.mdb"), work,
                                   std::filesystem::copy_options::overwrite_existing);
        store::Connection c;
        c.open(work.string(), store::kDatabasePassword);
        state.ResumeTiming();
        const accounts::Outcome done =
            protect ? accounts::protectUser(c, "big", kPassword) : accounts::unprotectUser(c, "big", kPassword);
        if (done != accounts::Outcome::Done)
            std::abort();
        state.PauseTiming();
        c.close();
        if (protect)
            std::filesystem::copy_file(work, dir / "sealed.mdb", std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
    }
    state.SetLabel(protect ? "protect" : "unprotect");
}
BENCHMARK(BM_Protection200k)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
