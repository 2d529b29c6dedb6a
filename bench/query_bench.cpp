// Lookups on the loaded tables of the default tree, loaded in this process.
// The daemon lookups by name and by external identifier answer from the index
// of the load, at about one cost for every name; the figures for the first,
// middle and last record and for a missing one show whether they do.
#include <string>

#include <benchmark/benchmark.h>

#include "bench_benchmarks.h"
#include "bench_env.h"
#include "vorex/daemon_control.h"

namespace vorex::bench {

namespace {

bool loaded(benchmark::State &state) {
    daemon_control_init();
    require_init();
    if (dct_count > 0 && require_count > 0) return true;
    state.SkipWithError("the tables did not load");
    return false;
}

// The record in slot (count - 1) * at / 2: 0 first, 1 middle, 2 last.
const dct_t *record_at(int at) { return dct_table[(dct_count - 1) * at / 2]; }

void BM_Find(benchmark::State &state, int at) {
    if (!loaded(state)) return;
    const std::string name = at < 3 ? record_at(at)->dc_tag : "no-such-daemon";
    for (auto _ : state) benchmark::DoNotOptimize(daemon_control_find(name.c_str()));
}

// The identifier of the record at or before that slot that is the first to
// carry it; missing: one that no record carries.
void BM_FindExtNumber(benchmark::State &state, int at) {
    if (!loaded(state)) return;
    int32_t id = 0;
    if (at < 3) {
        for (int32_t i = (dct_count - 1) * at / 2; i >= 0; --i) {
            id = dct_table[i]->dc_ext_id;
            if (daemon_control_find_ext_number(id) == dct_table[i]) break;
        }
    } else {
        while (daemon_control_find_ext_number(id)) ++id;
    }
    for (auto _ : state) benchmark::DoNotOptimize(daemon_control_find_ext_number(id));
}

// Ten names from all over the table, the later rows first.
void BM_SetPermbits(benchmark::State &state) {
    if (!loaded(state)) return;
    std::string text;
    for (int i = 0; i < 10; ++i) {
        if (i) text += ' ';
        text += require_name(require_count - 1 - i * (require_count / 10));
    }
    uint64_t mask = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(require_set_permbits(text.c_str(), &mask));
        benchmark::DoNotOptimize(mask);
    }
    state.SetLabel(text.substr(0, 40));
}

void BM_BitsEncode(benchmark::State &state) {
    if (!loaded(state)) return;
    char buf[4096];
    for (auto _ : state) {
        benchmark::DoNotOptimize(require_bits_encode(buf, sizeof buf, ~uint64_t(0)));
        benchmark::ClobberMemory();
    }
}

void BM_Pidfile(benchmark::State &state) {
    if (!loaded(state)) return;
    const dct_t *d = record_at(1);
    for (auto _ : state) benchmark::DoNotOptimize(dct_pidfile(d));
}

}  // namespace

void register_query_benchmarks() {
    benchmark::RegisterBenchmark("find/first", BM_Find, 0);
    benchmark::RegisterBenchmark("find/middle", BM_Find, 1);
    benchmark::RegisterBenchmark("find/last", BM_Find, 2);
    benchmark::RegisterBenchmark("find/missing", BM_Find, 3);
    benchmark::RegisterBenchmark("find_ext_number/first", BM_FindExtNumber, 0);
    benchmark::RegisterBenchmark("find_ext_number/middle", BM_FindExtNumber, 1);
    benchmark::RegisterBenchmark("find_ext_number/last", BM_FindExtNumber, 2);
    benchmark::RegisterBenchmark("find_ext_number/missing", BM_FindExtNumber, 3);
    benchmark::RegisterBenchmark("require_set_permbits/10_names", BM_SetPermbits);
    benchmark::RegisterBenchmark("require_bits_encode/full_mask", BM_BitsEncode);
    benchmark::RegisterBenchmark("dct_pidfile", BM_Pidfile);
}

}  // namespace vorex::bench
