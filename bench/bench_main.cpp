// The benchmark program: the tokenizer against expat and libxml2, the cold
// load of the tables against expat's bare reading of the same files, the
// allocations of a load, and the lookups.
//
// usage: bench_vorex --corpus=DIR --large-corpus=DIR [--check] [benchmark flags]
// The trees come from bench_make_corpus (DIR and --large DIR). --check loads
// the default tree once and says what the tables hold; no timing. The program
// starts itself with --cold-load=WHAT --report-fd=N for each cold load.
#include <dirent.h>
#include <expat.h>
#include <fnmatch.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include <benchmark/benchmark.h>

#include "bench_benchmarks.h"
#include "bench_env.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

namespace vorex::bench {

constexpr const char *kColdLoadNames[] = {"ours", "expat", "expat_twice", "bare_twice"};  // as --cold-load= names them

namespace {

std::string g_corpus;
std::string g_large;


std::string read_whole(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool is_other_file(const char *name) {
    return name[0] != '.' && fnmatch("*.dml", name, 0) == 0 && std::strcmp(name, "base.dml") != 0 &&
           std::strcmp(name, "fixed.dml") != 0;
}

// base.dml, fixed.dml, then each directory in the order it lists its files.
std::vector<std::string> tree_files(const std::string &root) {
    std::vector<std::string> paths;
    for (const char *first : {"base.dml", "fixed.dml"}) {
        for (const char *dir : {"/usr/lib/dd/", "/opt/lib/dd/"}) {
            std::string path = root + dir + first;
            if (access(path.c_str(), R_OK) == 0) {
                paths.push_back(path);
                break;
            }
        }
    }
    for (const char *dir : {"/usr/lib/dd/", "/opt/lib/dd/"}) {
        DIR *d = opendir((root + dir).c_str());
        if (!d) continue;
        while (const dirent *e = readdir(d))
            if (is_other_file(e->d_name)) paths.push_back(root + dir + e->d_name);
        closedir(d);
    }
    return paths;
}

void XMLCALL count_start(void *user, const XML_Char *, const XML_Char **) {
    ++*static_cast<int64_t *>(user);
}

int check() {
    daemon_control_init();
    require_init();
    std::printf("files %zu, elements %lld, daemons %d, unsupported %d, permission rows %d\n",
                load_paths().size(), static_cast<long long>(corpus_elements()), dct_count,
                dct_unsupported_count, require_count);
    // A generated tree fills the table but for the few refused entries, and
    // every permission row.
    return dct_count >= 240 && dct_unsupported_count > 0 && require_count == 64 ? 0 : 1;
}

}  // namespace

const std::string &corpus_root() { return g_corpus; }
const std::string &large_root() { return g_large; }

const std::vector<std::string> &load_paths() {
    static const std::vector<std::string> paths = tree_files(g_corpus);
    return paths;
}

const std::vector<std::string> &large_texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (const std::string &p : tree_files(g_large)) t.push_back(read_whole(p));
        return t;
    }();
    return texts;
}

int64_t large_bytes() {
    int64_t n = 0;
    for (const std::string &t : large_texts()) n += int64_t(t.size());
    return n;
}

int64_t corpus_elements() {
    static const int64_t elements = [] {
        int64_t n = 0;
        for (const std::string &p : load_paths()) {
            const std::string text = read_whole(p);
            XML_Parser parser = XML_ParserCreate(nullptr);
            XML_SetUserData(parser, &n);
            XML_SetStartElementHandler(parser, count_start);
            XML_Parse(parser, text.data(), int(text.size()), 1);
            XML_ParserFree(parser);
        }
        return n;
    }();
    return elements;
}

ChildReport cold_load_in_fresh_process(ColdLoad what) {
    ChildReport report;
    int fds[2];
    if (pipe(fds) != 0) return report;
    const std::string corpus = "--corpus=" + g_corpus;
    const std::string mode = std::string("--cold-load=") + kColdLoadNames[int(what)];
    const std::string fd = "--report-fd=" + std::to_string(fds[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        char *args[] = {const_cast<char *>("bench_vorex"), const_cast<char *>(corpus.c_str()),
                        const_cast<char *>(mode.c_str()), const_cast<char *>(fd.c_str()), nullptr};
        execv("/proc/self/exe", args);
        _exit(127);
    }
    close(fds[1]);
    ChildReport got;
    const ssize_t n = pid > 0 ? read(fds[0], &got, sizeof got) : -1;
    close(fds[0]);
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (n == ssize_t(sizeof got) && WIFEXITED(status) && WEXITSTATUS(status) == 0) report = got;
    return report;
}

int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace vorex::bench

int main(int argc, char **argv) {
    bool run_check = false;
    int cold_load = -1, report_fd = -1;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--corpus="))
            vorex::bench::g_corpus = std::string(arg.substr(9));
        else if (arg.starts_with("--large-corpus="))
            vorex::bench::g_large = std::string(arg.substr(15));
        else if (arg == "--check")
            run_check = true;
        else if (arg.starts_with("--report-fd="))
            report_fd = std::atoi(argv[i] + 12);
        else if (arg.starts_with("--cold-load=")) {
            for (int m = 0; m < int(std::size(vorex::bench::kColdLoadNames)); ++m)
                if (arg.substr(12) == vorex::bench::kColdLoadNames[m]) cold_load = m;
        }
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (cold_load >= 0 && report_fd >= 0 && !vorex::bench::g_corpus.empty()) {
        path_set_kestova_prefix(vorex::bench::g_corpus.c_str());
        if (cold_load != 0) (void)vorex::bench::load_paths();  // the file list is no part of the references' time
        return vorex::bench::run_cold_load_child(vorex::bench::ColdLoad(cold_load), report_fd);
    }
    if (vorex::bench::g_corpus.empty() || (!run_check && vorex::bench::g_large.empty())) {
        std::fprintf(stderr, "usage: %s --corpus=DIR --large-corpus=DIR [--check] [benchmark flags]\n",
                     argv[0]);
        return 2;
    }
    // The tables are loaded from the default tree, in children and, for the
    // lookups, in this process.
    path_set_kestova_prefix(vorex::bench::g_corpus.c_str());
    if (vorex::bench::load_paths().empty()) {
        std::fprintf(stderr, "%s: no definition files below %s\n", argv[0], vorex::bench::g_corpus.c_str());
        return 2;
    }
    if (run_check) return vorex::bench::check();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    vorex::bench::register_tokenizer_benchmarks();
    vorex::bench::register_load_benchmarks();
    vorex::bench::register_query_benchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
