// SPDX-License-Identifier: GPL-3.0-or-later
// Merging two copies of a 10,000-entry book that differ in 1,000 entries (400 changed on the other
// side, 300 deleted there, 300 added there), and merging a copy that holds nothing new.
//   build/bench/bench_merge --benchmark_repetitions=3
#include "accounts/merge.h"
#include "store/new_store.h"
#include "store/statements.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The number of entries in the base copy. The other copy's added entries are numbered after it.
constexpr int kEntries = 10000;

// Aborts on any failed step, so a broken setup or a wrong merge result stops the program instead
// of being timed.
void must(bool ok)
{
    if (!ok)
        std::abort();
}

struct Copies {
    fs::path dir;
    std::string base, other;

    // Fills base with alice's kEntries entries and their management rows in one transaction, then
    // copies it to other. In other, entries 1 to 400 get a new password at version 2, entries 401
    // to 700 are deleted, and 300 new entries follow kEntries.
    Copies()
    {
        // mkdtemp replaces the XXXXXX in place, so temp holds the made directory's path
        // afterwards.
        char temp[] = "/tmp/vorbel-bench-merge-XXXXXX";
        must(::mkdtemp(temp) != nullptr);
        dir = temp;
        base = (dir / "base.mdb").string();
        other = (dir / "other.mdb").string();
        must(store::writeEmptyStore(base) == store::NewStore::Written);
        store::Connection c;
        must(c.open(base, store::kDatabasePassword));
        must(c.begin());
        must(c.execute(store::sql::userInsert("alice", "pw", "pw")).ok);
        must(c.execute(store::sql::entryTableCreate("alice")).ok);
        must(c.execute(store::sql::entryIdsTableCreate()).ok);
        must(c.execute(store::sql::entryIdsByNumberCreate()).ok);
        must(c.execute(store::sql::entryIdsByUidCreate()).ok);
        for (int n = 1; n <= kEntries; ++n) {
            const std::string t = std::to_string(n);
            must(c.execute(store::sql::entryInsert("alice", t, "user" + t + "@example.org", "Pw-" + t + "-x7Kq2mZ",
                                                   "备注 for account number " + t))
                     .ok);
            must(c.execute(store::sql::entryIdInsert("alice", t, false, "uid" + t, 1, 1000)).ok);
        }
        must(c.commit());
        c.close();
        // Without options, copy_file throws if the target exists. The fresh directory holds no
        // other.mdb yet.
        fs::copy_file(base, other);
        must(c.open(other, store::kDatabasePassword));
        must(c.begin());
        for (int n = 1; n <= 400; ++n) {
            const std::string t = std::to_string(n);
            must(c.execute("update alice set 口令='changed " + t + "' where ID=" + t).ok);
            must(c.execute("update management_entries set version=2, changed=2000 where number=" + t).ok);
        }
        for (int n = 401; n <= 700; ++n) {
            const std::string t = std::to_string(n);
            must(c.execute("delete from alice where ID=" + t).ok);
            // The management row is kept at version 2 with its number cleared, rather than deleted
            // along with the entry.
            must(c.execute("update management_entries set version=2, changed=2000, number=NULL where number=" + t).ok);
        }
        for (int n = kEntries + 1; n <= kEntries + 300; ++n) {
            const std::string t = std::to_string(n);
            must(c.execute(store::sql::entryInsert("alice", t, "new" + t, "p", "n")).ok);
            must(c.execute(store::sql::entryIdInsert("alice", t, false, "uid" + t, 1, 2000)).ok);
        }
        must(c.commit());
    }
    // Removes the directory with every copy in it.
    ~Copies() { fs::remove_all(dir); }
};

// A function-local static, built on first use before either timed loop and shared by both
// benchmarks.
Copies& copies()
{
    static Copies c;
    return c;
}

// Resets into.mdb from base with timing paused, so every merge meets the same 1,000 differences.
// The report must count 400 changed, 300 deleted and 300 added.
void BM_MergeDiffering(benchmark::State& state)
{
    const Copies& cs = copies();
    const std::string into = (cs.dir / "into.mdb").string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(cs.base, into, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        // The connection is opened inside the timed part, so opening the store counts toward each
        // merge.
        store::Connection c;
        must(c.open(into, store::kDatabasePassword));
        const accounts::MergeReport r = accounts::mergeFrom(c, cs.other);
        must(r.outcome == accounts::Outcome::Done && r.entriesChanged == 400 && r.entriesDeleted == 300
             && r.entriesAdded == 300);
    }
}
BENCHMARK(BM_MergeDiffering)->Unit(benchmark::kMillisecond)->UseRealTime();

// Merges base with itself. Nothing differs, so the report must say done with nothing written.
// Because nothing is written, base needs no reset between iterations.
void BM_MergeNothingNew(benchmark::State& state)
{
    const Copies& cs = copies();
    for (auto _ : state) {
        store::Connection c;
        must(c.open(cs.base, store::kDatabasePassword));
        const accounts::MergeReport r = accounts::mergeFrom(c, cs.base);
        must(r.outcome == accounts::Outcome::Done && !r.wrote);
    }
}
BENCHMARK(BM_MergeNothingNew)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
