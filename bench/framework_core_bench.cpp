// Throughput of the containers and conversions that the mesh code leans on.
#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStringW.h"

#include <benchmark/benchmark.h>

namespace {

void BM_KRArrayPushBack(benchmark::State& state) {
    const long long n = state.range(0);
    for (auto _ : state) {
        // A new array without a reserve in each iteration, so growth and the array's destruction
        // are part of the measured time.
        KRArray<int> a;
        for (long long i = 0; i < n; ++i) {
            a.push_back(static_cast<int>(i));
        }
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_KRArrayPushBack)->Range(1 << 10, 1 << 20);

void BM_KRBoolArrayScanSetBits(benchmark::State& state) {
    const long long n = state.range(0);
    KRBoolArray bits(static_cast<int>(n), false);
    // 37 is odd, so the set bits fall at shifting offsets within a byte or word; for n = 4096 they
    // are 0, 37, ... 4070, 111 in all.
    for (long long i = 0; i < n; i += 37) {
        bits.setBit(i);
    }
    for (auto _ : state) {
        long long found = 0;
        // Restarting at i + 1 steps past the bit just found; a negative index ends the scan.
        for (long long i = bits.findFirst(true, 0); i >= 0; i = bits.findFirst(true, i + 1)) {
            ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    // Counts the bits scanned, not the bits found.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_KRBoolArrayScanSetBits)->Range(1 << 12, 1 << 22);

void BM_Utf8RoundTrip(benchmark::State& state) {
    KRStringC text;
    for (int i = 0; i < 1000; ++i) {
        // The literal is split because a hex escape takes every hex digit that follows: an "e"
        // right after \x9F would join it. Each repeat mixes sequences of one, two and three bytes,
        // 24 bytes in all.
        text +=
            "Stra\xC3\x9F"
            "e/\xE6\x97\xA5\xE6\x9C\xAC/mesh.obj ";
    }
    for (auto _ : state) {
        KRStringW wide(text);
        benchmark::DoNotOptimize(wide.toUtf8());
    }
    // The UTF-8 length counts once per iteration, though the text is converted both ways.
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_Utf8RoundTrip);

}  // namespace
