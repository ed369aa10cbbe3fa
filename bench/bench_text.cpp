// SPDX-License-Identifier: GPL-3.0-or-later
// The typing limit's count, run on every key press into the user-name and password boxes: code page
// 936 bytes of a box's text, in Chinese and in ASCII.
#include "shell/text936.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CountCodePage936(benchmark::State& state)
{
    const QString text = state.range(0) == 0 ? QStringLiteral("张三李四王五赵六") : QStringLiteral("alice_1234567890");
    for (auto _ : state)
        benchmark::DoNotOptimize(shell::codePage936Length(text));
}
BENCHMARK(BM_CountCodePage936)->Arg(0)->Arg(1)->ArgName("ascii");

}  // namespace

BENCHMARK_MAIN();
