// A cold load of both tables from the default tree, one fresh process per
// iteration (the tables load once per process), timed inside that process. The
// reference is expat reading the same files from disk the way our loader
// does (open, fstat, one read, parse with no-op handlers). Every child counts
// its allocations (the figures are per start tag of the tree) and its page
// faults. Our loaders read every file twice (each table reads the whole tree),
// so a second reference reads it twice too, and the floor reads it twice
// without parsing.
#include <expat.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "alloc_hook.h"
#include "bench_benchmarks.h"
#include "bench_env.h"
#include "vorex/daemon_control.h"

namespace vorex::bench {

namespace {

int64_t page_faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return int64_t(u.ru_minflt) + int64_t(u.ru_majflt);
}

// What work costs in time, allocations and page faults; a failed work reports nothing.
template <class Work>
ChildReport measured(Work work) {
    const int64_t faults = page_faults();
    alloc_count_start();
    const int64_t t0 = now_ns();
    const bool ok = work();
    const int64_t t1 = now_ns();
    const alloc_tally tally = alloc_count_stop();
    if (!ok) return {};
    return {t1 - t0, tally.calls, tally.bytes, page_faults() - faults};
}

ChildReport load_tables() {
    if (dct_count != 0 || require_count != 0) return {};
    return measured([] {
        daemon_control_init();
        require_init();
        return dct_count != 0 && require_count != 0;
    });
}

void XMLCALL no_start(void *, const XML_Char *, const XML_Char **) {}
void XMLCALL no_end(void *, const XML_Char *) {}
void XMLCALL no_text(void *, const XML_Char *, int) {}

// Reads a file the way our loaders do (open, fstat, one read into a buffer of
// its size, close) and hands its bytes to use.
template <class Use>
bool read_file(const char *path, Use use) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    char *buf = ok ? static_cast<char *>(std::malloc(size_t(st.st_size) + 1)) : nullptr;
    ok = buf && read(fd, buf, size_t(st.st_size)) == st.st_size;
    close(fd);
    ok = ok && use(buf, int(st.st_size));
    std::free(buf);
    return ok;
}

// Each file of the tree Rounds times, read and handed to use.
template <int Rounds, class Use>
bool every_file(Use use) {
    bool ok = true;
    for (int round = 0; round < Rounds; ++round)
        for (const std::string &path : load_paths()) ok = ok && read_file(path.c_str(), use);
    return ok;
}

// Rounds 2 reads each file as often as our two loaders do.
template <int Rounds>
ChildReport expat_files() {
    return measured([] {
        XML_Parser p = XML_ParserCreate(nullptr);
        const bool ok = p && every_file<Rounds>([p](const char *buf, int n) {
            XML_ParserReset(p, nullptr);
            XML_SetElementHandler(p, no_start, no_end);
            XML_SetCharacterDataHandler(p, no_text);
            return XML_Parse(p, buf, n, 1) == XML_STATUS_OK;
        });
        XML_ParserFree(p);
        return ok;
    });
}

ChildReport bare_files_twice() {
    return measured([] {
        return every_file<2>([](const char *buf, int) {
            benchmark::DoNotOptimize(buf);
            return true;
        });
    });
}

void BM_ColdLoad(benchmark::State &state, ColdLoad what) {
    const double elements = double(corpus_elements());
    int64_t allocs = 0, bytes = 0, faults = 0;
    for (auto _ : state) {
        const ChildReport r = cold_load_in_fresh_process(what);
        if (r.ns < 0) {
            state.SkipWithError("the child could not load (tables already loaded here, or no tree)");
            break;
        }
        state.SetIterationTime(double(r.ns) * 1e-9);
        allocs += r.allocs;
        bytes += r.alloc_bytes;
        faults += r.page_faults;
    }
    const double n = double(state.iterations()) * elements;
    state.counters["allocs_per_element"] = n > 0 ? double(allocs) / n : 0;
    state.counters["bytes_per_element"] = n > 0 ? double(bytes) / n : 0;
    state.counters["page_faults"] = state.iterations() ? double(faults) / double(state.iterations()) : 0;
    state.counters["elements"] = elements;
}

// One entry of 100,000 init-passthru groups, a line each, read with the
// daemon map: appending and pruning them must stay linear. The entry names
// another product, so admission releases it with its groups after each read.
void BM_InitPassthru100kGroups(benchmark::State &state) {
    constexpr int kGroups = 100000;
    char path[] = "/tmp/vorex-bench-passthru-XXXXXX";
    const int fd = mkstemp(path);
    std::string text = "<daemon-table><daemon-entry><name>passthrud</name><product>vx100</product>\n";
    for (int i = 0; i < kGroups; ++i)
        text += "<init-passthru><init-line>set option-" + std::to_string(i) + " on</init-line></init-passthru>\n";
    text += "</daemon-entry></daemon-table>\n";
    const bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0) close(fd);
    for (auto _ : state) {
        if (!written || dct_parse_xml(path, "daemon-table", daemon_field_map) != 1) {
            state.SkipWithError("the file of 100,000 groups could not be read");
            break;
        }
    }
    unlink(path);
    state.counters["groups"] = kGroups;
}

}  // namespace

int run_cold_load_child(ColdLoad what, int fd) {
    const ChildReport r = what == ColdLoad::ours          ? load_tables()
                          : what == ColdLoad::expat       ? expat_files<1>()
                          : what == ColdLoad::expat_twice ? expat_files<2>()
                                                          : bare_files_twice();
    return write(fd, &r, sizeof r) == ssize_t(sizeof r) && r.ns >= 0 ? 0 : 1;
}

void register_load_benchmarks() {
    benchmark::RegisterBenchmark("load/ours", BM_ColdLoad, ColdLoad::ours)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("load/expat", BM_ColdLoad, ColdLoad::expat)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("load/expat_twice", BM_ColdLoad, ColdLoad::expat_twice)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("load/bare_twice", BM_ColdLoad, ColdLoad::bare_twice)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("load/init_passthru_100k_groups", BM_InitPassthru100kGroups)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace vorex::bench
