// SPDX-License-Identifier: GPL-3.0-or-later
// The store's costs: keyed open, entry listing beside a bare SQLCipher read, adding one entry.
#include "accounts/accounts.h"
#include "store/keys.h"
#include "store/statements.h"
#include "store/store.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace store;

namespace {

const std::string kPw = kDatabasePassword;

// A scratch directory, removed when the run ends.
struct Scratch {
    fs::path dir;
    Scratch()
    {
        // BENCH_STORE_DIR=/dev/shm separates the disk's share from the rest.
        const char* base = std::getenv("BENCH_STORE_DIR");
        dir = (base ? fs::path(base) : fs::temp_directory_path()) / ("bench_store_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
};

Scratch& scratch()
{
    static Scratch s;
    return s;
}

// A new store as make-store writes it: keyed with the passphrase, an empty user directory.
std::string newStore(const std::string& name)
{
    const std::string path = (scratch().dir / name).string();
    fs::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (!keys::keyConnection(db, kPw)
        || sqlite3_exec(db, "CREATE TABLE management (username TEXT, password1 TEXT, password2 TEXT);", nullptr,
                        nullptr, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_close(db);
    return path;
}

// A store whose user "bench" has `rows` entries, one file per size, made once.
std::string filledStore(int rows)
{
    static std::map<int, std::string> made;
    if (auto it = made.find(rows); it != made.end())
        return it->second;
    const std::string path = newStore("filled_" + std::to_string(rows) + ".mdb");
    Connection c;
    if (!c.open(path, kPw) || !c.begin())
        std::abort();
    c.execute(sql::userInsert("bench", "pw", "pw"));
    c.execute(sql::entryTableCreate("bench"));
    for (int i = 1; i <= rows; ++i) {
        const std::string n = std::to_string(i);
        c.execute(sql::entryInsert("bench", n, "user" + n + "@example.com", "pw-" + n + "-x7Q!", "note for account " + n));
    }
    if (!c.commit())
        std::abort();
    made[rows] = path;
    return path;
}

void listThrough(Connection& c, benchmark::State& state)
{
    std::size_t rows = 0;
    for (Result r = c.query(sql::entryListing("bench")); !r.atEnd(); r.moveNext()) {
        std::string number = readAsText(r.read(1));
        std::string user = readRequiringText(r.read(2));
        std::string pw = readRequiringText(r.read(3));
        std::string note = readRequiringText(r.read(4));
        benchmark::DoNotOptimize(number.data());
        benchmark::DoNotOptimize(note.data());
        ++rows;
    }
    if (rows != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("wrong row count");
}

}  // namespace

// The key derivation alone: the store's own, which hashes the HMAC pads once, beside OpenSSL's.
static void BM_DeriveKey(benchmark::State& state)
{
    const std::string salt(keys::kSaltBytes, '\x5a');
    for (auto _ : state)
        benchmark::DoNotOptimize(keys::deriveKeyHex(kPw, salt));
}
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond);

static void BM_DeriveKey_OpenSsl(benchmark::State& state)
{
    const std::string salt(keys::kSaltBytes, '\x5a');
    unsigned char key[keys::kKeyBytes];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC_SHA1(kPw.data(), static_cast<int>(kPw.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                               static_cast<int>(salt.size()), keys::kRounds, keys::kKeyBytes, key);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_DeriveKey_OpenSsl)->Unit(benchmark::kMillisecond);

// Open + one query + close, as the first open of a process does it: the key is derived.
static void BM_OpenQueryClose_First(benchmark::State& state)
{
    const std::string path = newStore("open.mdb");
    for (auto _ : state) {
        keys::forgetDerivedKeys();
        Connection c;
        c.open(path, kPw);
        benchmark::DoNotOptimize(c.query(sql::userLookup("bob")).atEnd());
        c.close();
    }
}
BENCHMARK(BM_OpenQueryClose_First)->Unit(benchmark::kMillisecond);

// The same, later in the process: the raw key is known.
static void BM_OpenQueryClose_Later(benchmark::State& state)
{
    const std::string path = newStore("open.mdb");
    Connection warm;
    warm.open(path, kPw);
    for (auto _ : state) {
        Connection c;
        c.open(path, kPw);
        benchmark::DoNotOptimize(c.query(sql::userLookup("bob")).atEnd());
        c.close();
    }
}
BENCHMARK(BM_OpenQueryClose_Later)->Unit(benchmark::kMicrosecond);

// For comparison: keying with the passphrase on every open.
static void BM_OpenQueryClose_Passphrase(benchmark::State& state)
{
    const std::string path = newStore("open.mdb");
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        keys::keyConnection(db, kPw);
        sqlite3_exec(db, sql::userLookup("bob").c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_OpenQueryClose_Passphrase)->Unit(benchmark::kMillisecond);

// The entry listing through the connection, reading every cell as the entry list does.
static void BM_Listing_Connection(benchmark::State& state)
{
    const std::string path = filledStore(static_cast<int>(state.range(0)));
    Connection c;
    c.open(path, kPw);
    for (auto _ : state)
        listThrough(c, state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Listing_Connection)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The listing through the account core, as the main window takes it: each row's cells viewed in
// the result and copied into one buffer sized once.
static void BM_Listing_Core(benchmark::State& state)
{
    const std::string path = filledStore(static_cast<int>(state.range(0)));
    Connection c;
    c.open(path, kPw);
    struct Copy : accounts::EntryReader {
        std::string bytes;
        std::size_t rows = 0;
        void reserve(std::size_t count, std::size_t text) override
        {
            bytes.clear();
            bytes.reserve(text + count * 11);
            rows = 0;
        }
        void row(const accounts::EntryView& e) override
        {
            bytes.append(e.number).append(e.account).append(e.password).append(e.note);
            ++rows;
        }
    } copy;
    for (auto _ : state) {
        if (accounts::listEntries(c, "bench", copy) != accounts::Outcome::Done
            || copy.rows != static_cast<std::size_t>(state.range(0)))
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(copy.bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Listing_Core)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same rows read bare through SQLCipher: step, and copy each cell's text out.
static void BM_Listing_BareSqlite(benchmark::State& state)
{
    const std::string path = filledStore(static_cast<int>(state.range(0)));
    const std::string key = keys::rawKeyFor(path, kPw);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    keys::keyConnection(db, key);
    const std::string listing = sql::entryListing("bench");
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, listing.c_str(), -1, &st, nullptr);
        std::int64_t rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string number = std::to_string(sqlite3_column_int(st, 0));
            for (int col = 1; col < 4; ++col) {
                std::string text(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
                benchmark::DoNotOptimize(text.data());
            }
            benchmark::DoNotOptimize(number.data());
            ++rows;
        }
        sqlite3_finalize(st);
        if (rows != state.range(0))
            state.SkipWithError("wrong row count");
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Listing_BareSqlite)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

namespace {

// Adding one entry as the book does: next number and insert in one transaction, commit, close
// and open, full listing read as the entry list reads it. The added row is removed untimed.
// `pragma`, when given, is run after every open (the journal comparison below).
void addEntryLoop(benchmark::State& state, const std::string& path, const std::string& pragma)
{
    Connection c;
    c.open(path, kPw);
    if (!pragma.empty())
        c.execute(pragma);
    for (auto _ : state) {
        c.begin();
        const NextNumber n = nextNumber(readAsText(c.query(sql::nextId("bench")).read("ID")));
        c.execute(sql::entryInsert("bench", n.text, "new user", "new password", "new note"));
        if (!c.commit())
            state.SkipWithError("commit failed");
        c.close();
        c.open(path, kPw);
        if (!pragma.empty())
            c.execute(pragma);
        std::size_t rows = 0;
        for (Result r = c.query(sql::entryListing("bench")); !r.atEnd(); r.moveNext()) {
            std::string number = readAsText(r.read(1));
            std::string user = readRequiringText(r.read(2));
            std::string pw = readRequiringText(r.read(3));
            std::string note = readRequiringText(r.read(4));
            benchmark::DoNotOptimize(number.data());
            benchmark::DoNotOptimize(note.data());
            ++rows;
        }
        state.PauseTiming();
        if (static_cast<std::int64_t>(rows) != state.range(0) + 1)
            state.SkipWithError("entry not added");
        c.execute(sql::entryDelete("bench", n.text));
        state.ResumeTiming();
    }
}

}  // namespace

// Adding one entry to a table of 10,000, as the store keeps it (rollback journal, full syncs).
static void BM_AddEntry(benchmark::State& state)
{
    addEntryLoop(state, filledStore(static_cast<int>(state.range(0))), {});
}
BENCHMARK(BM_AddEntry)->Arg(10000)->Unit(benchmark::kMillisecond);

// An entry added, changed and deleted through the account core in a book of 10,000: three
// transactions, each with its checks and the entry's identity kept beside it. The book's first
// write (which takes the older rows' identities) happens before timing.
static void BM_AddChangeDelete_Core(benchmark::State& state)
{
    Connection c;
    c.open(filledStore(static_cast<int>(state.range(0))), kPw);
    accounts::addEntry(c, "bench", "warm", "up", "");
    const accounts::Entry warm{std::to_string(state.range(0) + 1), "warm", "up", ""};
    if (accounts::deleteEntry(c, "bench", warm) != accounts::Outcome::Done)
        state.SkipWithError("warm-up failed");
    for (auto _ : state) {
        const accounts::Added added = accounts::addEntry(c, "bench", "new user", "new password", "new note");
        const accounts::Entry shown{added.number, "new user", "new password", "new note"};
        const accounts::Entry changed{added.number, "new user", "changed", "new note"};
        if (added.outcome != accounts::Outcome::Done
            || accounts::changeEntry(c, "bench", shown, "new user", "changed", "new note") != accounts::Outcome::Done
            || accounts::deleteEntry(c, "bench", changed) != accounts::Outcome::Done)
            state.SkipWithError("core action failed");
    }
}
BENCHMARK(BM_AddChangeDelete_Core)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same under other journal modes, each on its own copy of the file, to show what a mode
// that syncs differently would save. Syncs per add, counted with strace: delete 4 (journal
// twice, directory, file), truncate and persist 5 (the emptied journal is synced as well),
// wal 5 (commit, new log's directory, and the checkpoint when the last connection closes).
static void BM_AddEntry_Journal(benchmark::State& state, const char* mode)
{
    const int rows = static_cast<int>(state.range(0));
    const fs::path copy = scratch().dir / ("journal_" + std::string(mode) + ".mdb");
    if (!fs::exists(copy))
        fs::copy_file(filledStore(rows), copy);
    addEntryLoop(state, copy.string(), "PRAGMA journal_mode=" + std::string(mode));
}
BENCHMARK_CAPTURE(BM_AddEntry_Journal, delete, "DELETE")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddEntry_Journal, truncate, "TRUNCATE")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddEntry_Journal, persist, "PERSIST")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddEntry_Journal, wal, "WAL")->Arg(10000)->Unit(benchmark::kMillisecond);

// The new-user name rule: the entry statements prepared on a scratch in-memory database.
static void BM_NewUserNameCheck(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(store::checkNewUserName("Window"));
}
BENCHMARK(BM_NewUserNameCheck)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Figures differ between library versions: the run says which one it measured.
    benchmark::AddCustomContext("sqlcipher", keys::libraryVersion());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
