// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing 10,000 entries in each file format, in memory: the formats' share of an
// import or export (the store's share is measured with vorbel-cli).
#include "formats/formats.h"

#include <benchmark/benchmark.h>

using namespace formats;

namespace {

// Builds n records numbered from 1. Each password holds a comma and a double quote and each note a
// line break, so every writer has to quote or escape its fields rather than copy the text through.
std::vector<Record> book(int n)
{
    std::vector<Record> records;
    records.reserve(size_t(n));
    for (int i = 1; i <= n; ++i)
        records.push_back({QStringLiteral("user%1@example.com").arg(i), QStringLiteral("p,w\"%1").arg(i),
                           QStringLiteral("网站 %1\nhttps://site%1.example.com/login").arg(i), QString::number(i)});
    return records;
}

// Times only the writer for format f. The records are built once before the loop, so building them
// stays out of the timing. Any format without its own case, Format::Csv among them, goes to the
// program's own CSV writer.
void write(benchmark::State& state, Format f)
{
    const std::vector<Record> records = book(int(state.range(0)));
    for (auto _ : state) {
        QByteArray out;
        switch (f) {
        case Format::KeepassXml:
            out = writeKeepassXml(records, QStringLiteral("user"));
            break;
        case Format::BitwardenCsv:
            out = writeBitwardenCsv(records);
            break;
        case Format::Json:
            out = writeJson(records);
            break;
        default:
            out = writeOwnCsv(records);
        }
        // DoNotOptimize keeps the written bytes from being dropped as unused, which would leave
        // nothing to time.
        benchmark::DoNotOptimize(out.data());
    }
}

void read(benchmark::State& state, Format f)
{
    const std::vector<Record> records = book(int(state.range(0)));
    // The input comes from the same writers and is made outside the timed loop, so the read
    // benchmark times parsing alone.
    const QByteArray bytes = f == Format::KeepassXml ? writeKeepassXml(records, QStringLiteral("user"))
                             : f == Format::BitwardenCsv ? writeBitwardenCsv(records)
                             : f == Format::Json         ? writeJson(records)
                                                         : writeOwnCsv(records);
    for (auto _ : state) {
        // The reader is handed only the bytes. The qualified name is needed because this function
        // is also called read.
        const Reading r = formats::read(bytes);
        // A count that differs marks the run as failed, so a reader that drops or splits entries
        // cannot pass as fast.
        if (r.records.size() != records.size())
            state.SkipWithError("not every entry read back");
        benchmark::DoNotOptimize(r.records.data());
    }
}

} // namespace

// Each capture names a run after the format and passes the format to f. Arg(10000) becomes
// state.range(0), the number of records.
BENCHMARK_CAPTURE(write, csv, Format::Csv)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write, keepass_xml, Format::KeepassXml)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write, bitwarden_csv, Format::BitwardenCsv)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write, json, Format::Json)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read, csv, Format::Csv)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read, keepass_xml, Format::KeepassXml)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read, bitwarden_csv, Format::BitwardenCsv)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read, json, Format::Json)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
