// Every call on the file system of a cold load of the sample tree fails in
// turn (open, openat, fstat, read, close, opendir, readdir, stat and the
// platform's fbuf_open), once and from there on, with each errno of both
// classes. Each table is afterwards one of three things: exactly the clean
// load's; for an error that means "not there for us", exactly the clean load
// without the files and directories that were refused; or empty, with one
// error line that names the file and the error. Then, with the fault gone, a
// table that was left empty loads whole. Each load runs in a fresh child, and
// under ASan+LSan the children report what a failed load leaked.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/interposition.h"
#include "support/table_dumps.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/log.h"
#include "vorex/platform/path.h"
#include "vorex/platform/xml.h"

namespace {

// ---- The injector. Plain data: the C library and the sanitizers call some of
// these before this program's initialisers have run.

enum Call { kOpen, kOpenat, kFstat, kRead, kClose, kOpendir, kReaddir, kStat, kFbufOpen };
constexpr const char *kCallNames[] = {"open", "openat", "fstat", "read", "close", "opendir", "readdir", "stat", "fbuf_open"};

enum class Failing { never, once, from };

struct Injection {
    Failing failing = Failing::never;
    long at = 0;
    long burst = 0;  // from at on: this many calls (0: every one)
    int error = 0;
};

Injection g_injection;
bool g_counting = false;
long g_calls = 0;
long g_kind_calls[9];
int g_window = 0;  // 1 while the daemon table loads, 2 the permission table

// Paths that no call finds (the clean load without them).
const std::set<std::string> *g_absent = nullptr;

constexpr size_t kPath = 1024;
char g_fd_path[1024][kPath];  // what each descriptor was opened as
struct Listing {
    DIR *dir;
    char path[kPath];
};
Listing g_listings[16];

// What the faults of one window hit.
struct Hits {
    std::set<std::string> refused;  // every path a fault refused
    std::string first_failing;      // the path of the first fault that must fail the load
    bool any = false;
    bool listing = false;  // a readdir was failed
};
Hits g_hits[3];


const char *fd_path(int fd) { return fd >= 0 && size_t(fd) < std::size(g_fd_path) ? g_fd_path[fd] : ""; }

void note_fd(int fd, const char *path) {
    if (fd >= 0 && size_t(fd) < std::size(g_fd_path)) std::snprintf(g_fd_path[fd], kPath, "%s", path ? path : "");
}

const char *dir_path(DIR *d) {
    for (const Listing &l : g_listings)
        if (l.dir == d) return l.path;
    return "";
}

bool skip_class(int error) {
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM || error == ELOOP ||
           error == ENAMETOOLONG;
}

// Whether this call fails; errno is set when it does.
bool fails(Call call, const char *path) {
    if (!g_counting) return false;
    ++g_calls;
    ++g_kind_calls[call];
    if (g_absent && path && call != kReaddir && g_absent->count(path)) {
        errno = ENOENT;
        return true;
    }
    const Injection &in = g_injection;
    const bool hit = (in.failing == Failing::once && g_calls == in.at) ||
                     (in.failing == Failing::from && g_calls >= in.at && (in.burst == 0 || g_calls < in.at + in.burst));
    if (!hit) return false;
    Hits &h = g_hits[g_window];
    h.any = true;
    // A failed close changes nothing that was read; a failed listing fails
    // the load whatever its errno; EINTR is asked again.
    if (call != kClose) h.refused.insert(path ? path : "");
    const bool failing = call != kClose && in.error != EINTR && (call == kReaddir || !skip_class(in.error));
    if (failing && h.first_failing.empty()) h.first_failing = path ? path : "";
    h.listing |= call == kReaddir && in.error != EINTR;
    errno = in.error;
    return true;
}

// ---- What the library logs, by table.

struct Lines {
    std::vector<std::string> errors[3];
    std::vector<std::string> warnings;
};
Lines g_lines;

void note_log(int priority, const char *text) {
    const std::string_view line(text);
    const int level = priority & LOG_PRIMASK;
    if (level == LOG_WARNING) g_lines.warnings.emplace_back(line);
    if (level != LOG_ERR) return;
    if (line.starts_with("daemon table")) g_lines.errors[1].emplace_back(line);
    else if (line.starts_with("permission table")) g_lines.errors[2].emplace_back(line);
    else g_lines.errors[0].emplace_back(line);
}

void quiet_sink(int32_t, const char *) {}

// An open or openat: failed here, or made and its descriptor's path kept.
template <class Open>
int opened(Call call, const char *path, Open open_it) {
    if (fails(call, path)) return -1;
    const int fd = open_it();
    note_fd(fd, path);
    return fd;
}

}  // namespace

extern "C" {

// The mode only when flags ask for one: reading it otherwise takes an argument that was not passed.
#define VOREX_OPEN_MODE(flags, mode)       \
    mode_t mode = 0;                       \
    if ((flags) & (O_CREAT | O_TMPFILE)) { \
        va_list ap;                        \
        va_start(ap, flags);               \
        mode = va_arg(ap, mode_t);         \
        va_end(ap);                        \
    }

VOREX_EXPORTED int open(const char *path, int flags, ...) {
    VOREX_NEXT(open);
    VOREX_OPEN_MODE(flags, mode);
    return opened(kOpen, path, [&] { return next_open(path, flags, mode); });
}

VOREX_EXPORTED int openat(int at, const char *path, int flags, ...) {
    VOREX_NEXT(openat);
    VOREX_OPEN_MODE(flags, mode);
    return opened(kOpenat, path, [&] { return next_openat(at, path, flags, mode); });
}

VOREX_EXPORTED int fstat(int fd, struct stat *st) {
    VOREX_NEXT(fstat);
    if (fails(kFstat, fd_path(fd))) return -1;
    return next_fstat(fd, st);
}

VOREX_EXPORTED ssize_t read(int fd, void *buf, size_t n) {
    VOREX_NEXT(read);
    if (fails(kRead, fd_path(fd))) return -1;
    return next_read(fd, buf, n);
}

VOREX_EXPORTED int close(int fd) {
    VOREX_NEXT(close);
    // A close fails after the descriptor is released, as on Linux.
    const bool fail = fails(kClose, fd_path(fd));
    const int error = errno;
    const int r = next_close(fd);
    if (!fail) return r;
    errno = error;
    return -1;
}

VOREX_EXPORTED DIR *opendir(const char *path) {
    VOREX_NEXT(opendir);
    if (fails(kOpendir, path)) return nullptr;
    DIR *d = next_opendir(path);
    for (Listing &l : g_listings) {
        if (l.dir && l.dir != d) continue;
        l.dir = d;
        std::snprintf(l.path, kPath, "%s", path);
        break;
    }
    return d;
}

VOREX_EXPORTED struct dirent *readdir(DIR *d) {
    VOREX_NEXT(readdir);
    if (fails(kReaddir, dir_path(d))) return nullptr;
    return next_readdir(d);
}

VOREX_EXPORTED int stat(const char *path, struct stat *st) {
    VOREX_NEXT(stat);
    if (fails(kStat, path)) return -1;
    return next_stat(path, st);
}

VOREX_EXPORTED fbuf_t *fbuf_open(const char *path) {
    VOREX_NEXT(fbuf_open);
    if (fails(kFbufOpen, path)) return nullptr;
    return next_fbuf_open(path);
}


}  // extern "C"

VOREX_SYSLOG_TO(note_log)

namespace {

struct Dumps {
    std::string daemons, permissions;
    const std::string &of(int window) const { return window == 1 ? daemons : permissions; }
};

Dumps dumps() { return {vorex::test::daemon_table_dump(), vorex::test::permission_table_dump()}; }

const char *const kTables[] = {"", "daemon table", "permission table"};

// One cold load of both tables, counted; returns its calls.
long counted_load() {
    path_set_kestova_prefix(VOREX_SOURCE_DIR "/examples/sysroot");
    logging_set_sink(quiet_sink);
    g_calls = 0;
    g_counting = true;
    g_window = 1;
    (void)daemon_control_init();
    g_window = 2;
    require_init();
    g_window = 0;
    g_counting = false;
    return g_calls;
}

bool empty(int window) { return window == 1 ? dct_count == 0 : require_count == 0; }

// Fields of a child's reply.
constexpr char kSep = '\x1e';
constexpr char kPathSep = '\x1f';

std::vector<std::string> fields(const std::string &text) {
    std::vector<std::string> out(1);
    for (const char c : text) {
        if (c == kSep) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

std::string joined(const std::set<std::string> &paths) {
    std::string s;
    for (const std::string &p : paths) s += p + kPathSep;
    return s;
}

std::set<std::string> split_paths(const std::string &s) {
    std::set<std::string> out;
    std::string cur;
    for (const char c : s) {
        if (c != kPathSep) {
            cur += c;
            continue;
        }
        out.insert(cur);
        cur.clear();
    }
    return out;
}

// In the child: the faulty load, what it left, then the load again with the
// fault gone. The reply: what is wrong already, then per table its state
// ("clean", "empty" or "other" with its dump and the paths refused).
std::string run_child(const Injection &in, const Dumps &clean) {
    const Dumps cold = dumps();
    g_injection = in;
    (void)counted_load();
    g_injection = {};
    const Dumps now = dumps();
    std::string wrong, reply;
    bool left_empty[3] = {};
    for (int w = 1; w <= 2; ++w) {
        const Hits &h = g_hits[w];
        const std::string &table = now.of(w);
        const std::vector<std::string> &errors = g_lines.errors[w];
        const std::string what = std::string(kTables[w]) + ": ";
        std::string state;
        if (table == clean.of(w)) {
            state = "clean";
            if (!errors.empty()) wrong += what + "whole, yet logged \"" + errors[0] + "\"; ";
        } else if (empty(w) && table == cold.of(w) && !h.first_failing.empty()) {
            state = "empty";
            left_empty[w] = true;
            const std::string line = std::string(kTables[w]) + " not loaded: " + h.first_failing + ": " +
                                     std::strerror(in.error);
            if (errors.size() != 1 || errors[0] != line)
                wrong += what + std::to_string(errors.size()) + " lines, not the one \"" + line + "\"" +
                         (errors.empty() ? "" : " (first: \"" + errors[0] + "\")") + "; ";
        } else if (h.first_failing.empty() && h.any && skip_class(in.error)) {
            state = "other";
            left_empty[w] = empty(w);
            if (!errors.empty()) wrong += what + "refused files skipped, yet logged \"" + errors[0] + "\"; ";
        } else {
            wrong += what + (empty(w) ? "empty" : "partial") + " after a fault that allows no such table (" +
                     std::to_string(errors.size()) + " lines); ";
            state = "bad";
        }
        reply += kSep + state + kSep + (state == "other" ? table : "") + kSep + joined(h.refused);
    }
    if (!g_lines.warnings.empty()) wrong += "warned \"" + g_lines.warnings[0] + "\"; ";
    if (!g_lines.errors[0].empty()) wrong += "logged \"" + g_lines.errors[0][0] + "\"; ";
    (void)counted_load();
    const Dumps again = dumps();
    for (int w = 1; w <= 2; ++w) {
        const std::string &expected = left_empty[w] ? clean.of(w) : now.of(w);
        if (again.of(w) != expected)
            wrong += std::string(kTables[w]) + (left_empty[w] ? ": not whole once the fault is gone; "
                                                                : ": changed by the next query; ");
    }
    return wrong + reply;
}

// The first line where two dumps differ, both ways.
std::string first_difference(const std::string &got, const std::string &expected) {
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    const size_t line = got.rfind('\n', at) == std::string::npos ? 0 : got.rfind('\n', at) + 1;
    auto line_of = [&](const std::string &s) { return s.substr(line, s.find('\n', line) - line); };
    return "\"" + line_of(got) + "\" where the clean load without them has \"" + line_of(expected) + "\"";
}

class IoFailure : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string reply = vorex::test::child_reply([] {
            const long calls = counted_load();
            const Dumps d = dumps();
            std::string kinds;
            for (const long k : g_kind_calls) kinds += std::to_string(k) + ' ';
            return std::to_string(calls) + kSep + d.daemons + kSep + d.permissions + kSep + kinds;
        }, vorex::test::ChildExit::immediately);
        const std::vector<std::string> f = fields(reply);
        if (f.size() != 4) return;
        calls_ = std::strtol(f[0].c_str(), nullptr, 10);
        clean_ = {f[1], f[2]};
        const char *at = f[3].c_str();
        for (long &k : kinds_) {
            char *end = nullptr;
            k = std::strtol(at, &end, 10);
            at = end;
        }
    }

    void SetUp() override {
        ASSERT_GT(calls_, 50) << "the clean load";
        ASSERT_NE(clean_.daemons.find("fabmd"), std::string::npos) << "the sample tree changed";
    }

    // The clean load without paths: every call that names one of them finds nothing.
    static const Dumps &without(const std::set<std::string> &paths) {
        static std::map<std::set<std::string>, Dumps> known;
        auto it = known.find(paths);
        if (it != known.end()) return it->second;
        const std::string reply = vorex::test::child_reply([&] {
            g_absent = &paths;
            (void)counted_load();
            g_absent = nullptr;
            const Dumps d = dumps();
            return d.daemons + kSep + d.permissions;
        }, vorex::test::ChildExit::immediately);
        const std::vector<std::string> f = fields(reply);
        return known[paths] = f.size() == 2 ? Dumps{f[0], f[1]} : Dumps{reply, reply};
    }

    // Every call index from 1 to one past the clean load's calls, with each errno.
    void sweep(Failing failing, long burst_of_eintr) {
        struct Error {
            int error;
            const char *name;
        };
        // clang-format off
        constexpr Error kErrors[] = {
            {ENOENT, "ENOENT"}, {ENOTDIR, "ENOTDIR"}, {EACCES, "EACCES"}, {EPERM, "EPERM"}, {ELOOP, "ELOOP"},  // not there for us
            {ENAMETOOLONG, "ENAMETOOLONG"},                                                                 // nor is this
            {EIO, "EIO"}, {ENOMEM, "ENOMEM"}, {EMFILE, "EMFILE"}, {ENFILE, "ENFILE"},                      // the load fails
            {EINTR, "EINTR"},                                                                               // asked again
        };
        // clang-format on
        const auto start = std::chrono::steady_clock::now();
        std::string report;
        int wrong = 0, loads = 0;
        for (const Error &e : kErrors) {
            for (long n = 1; n <= calls_ + 1; ++n) {
                // A signal that comes for ever would keep any load asking: EINTR comes in a burst.
                const Injection in{failing, n, e.error == EINTR ? burst_of_eintr : 0, e.error};
                const std::string reply = vorex::test::child_reply([&] { return run_child(in, clean_); },
                                                                  vorex::test::ChildExit::with_exit);
                ++loads;
                std::vector<std::string> f = fields(reply);
                std::string why = f[0];
                if (f.size() != 7) why = "reply: " + reply.substr(0, 300);
                for (int w = 1; w <= 2 && f.size() == 7; ++w) {
                    if (f[size_t(3 * w - 2)] != "other") continue;
                    const std::set<std::string> refused = split_paths(f[size_t(3 * w)]);
                    const std::string &expected = without(refused).of(w);
                    if (f[size_t(3 * w - 1)] != expected)
                        why += std::string(kTables[w]) + ": unlike the clean load without the " +
                               std::to_string(refused.size()) + " refused paths " + f[size_t(3 * w)] + ": " +
                               first_difference(f[size_t(3 * w - 1)], expected) + "; ";
                }
                if (why.empty()) continue;
                if (++wrong <= 12) report += std::string(e.name) + " at call " + std::to_string(n) + ": " + why + "\n";
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ sweep    ] %d loads of %ld calls each, %.1f s\n", loads, calls_, seconds);
        EXPECT_EQ(wrong, 0) << "of " << loads << " loads:\n" << report;
    }

    static long calls_;
    static long kinds_[9];
    static Dumps clean_;
};

long IoFailure::calls_ = 0;
long IoFailure::kinds_[9];
Dumps IoFailure::clean_;

TEST_F(IoFailure, OneFailedCallLeavesEachTableWholeWithoutTheRefusedOrEmpty) { sweep(Failing::once, 1); }

TEST_F(IoFailure, EveryCallFailingFromNOnLeavesEachTableWholeWithoutTheRefusedOrEmpty) { sweep(Failing::from, 8); }

// The sweep reaches every kind of call: each is made by the clean load (but
// openat, which the C library's own opendir makes out of reach).
TEST_F(IoFailure, TheCleanLoadMakesEveryKindOfCall) {
    for (int c = kOpen; c <= kFbufOpen; ++c) {
        SCOPED_TRACE(kCallNames[c]);
        if (c == kOpenat) continue;
        EXPECT_GT(kinds_[c], 0);
    }
}

}  // namespace
