// Every allocation of a cold load of the sample tree fails in turn, once and
// from there on: each table is afterwards either whole (exactly the clean
// load's) or empty, with nothing of its load left live, its bound masks as
// before and one line at error priority; with memory back the next load gives
// the clean tables. Each N runs in a fresh child process.
#include <errno.h>
#include <syslog.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "support/interposition.h"
#include "support/table_dumps.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/log.h"
#include "vorex/platform/path.h"

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}

namespace {

// ---- The interposer: counts allocation calls, fails the chosen ones, and
// keeps the allocations of a window (0: none) until they are freed.

enum class Failing { never, once, from };

Failing g_failing = Failing::never;
long g_fail_at = 0;
long g_calls = 0;
bool g_counting = false;
int g_window = 0;

constexpr size_t kSlots = size_t{1} << 16;
void *const kGone = reinterpret_cast<void *>(uintptr_t{1});
struct Slot {
    void *ptr;
    int window;
};
Slot g_live[kSlots];
long g_live_count[3];

size_t slot_of(const void *p) { return (reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15u % kSlots; }

void keep(void *p) {
    if (!p || g_window == 0) return;
    for (size_t i = slot_of(p);; i = (i + 1) % kSlots) {
        if (g_live[i].ptr == nullptr || g_live[i].ptr == kGone) {
            g_live[i] = {p, g_window};
            ++g_live_count[g_window];
            return;
        }
    }
}

void drop(void *p) {
    if (!p) return;
    for (size_t i = slot_of(p); g_live[i].ptr; i = (i + 1) % kSlots) {
        if (g_live[i].ptr != p) continue;
        --g_live_count[g_live[i].window];
        g_live[i].ptr = kGone;
        return;
    }
}

bool fails() {
    if (!g_counting) return false;
    ++g_calls;
    const bool fail = (g_failing == Failing::once && g_calls == g_fail_at) ||
                      (g_failing == Failing::from && g_calls >= g_fail_at);
    if (fail) errno = ENOMEM;
    return fail;
}

// ---- What the library logs at error priority.

int g_not_loaded[2];  // daemon, permission

void note_log(int priority, const char *text) {
    if ((priority & LOG_PRIMASK) != LOG_ERR) return;
    // A failed allocation of the load's own, or one inside a call on a file
    // or directory (its buffer, a DIR), which names it.
    const std::string_view line(text);
    const bool memory = line.ends_with(": out of memory") || line.ends_with(": Cannot allocate memory");
    if (memory && line.starts_with("daemon table not loaded: ")) ++g_not_loaded[0];
    if (memory && line.starts_with("permission table not loaded: ")) ++g_not_loaded[1];
}

void quiet_sink(int32_t, const char *) {}

}  // namespace

extern "C" {

VOREX_EXPORTED void *malloc(size_t n) {
    if (fails()) return nullptr;
    void *p = __libc_malloc(n);
    keep(p);
    return p;
}

VOREX_EXPORTED void *calloc(size_t n, size_t size) {
    if (fails()) return nullptr;
    void *p = __libc_calloc(n, size);
    keep(p);
    return p;
}

VOREX_EXPORTED void *realloc(void *old, size_t n) {
    if (fails()) return nullptr;
    void *p = __libc_realloc(old, n);
    if (p || n == 0) drop(old);
    keep(p);
    return p;
}

VOREX_EXPORTED void free(void *p) {
    drop(p);
    __libc_free(p);
}

VOREX_EXPORTED void *memalign(size_t alignment, size_t n) {
    if (fails()) return nullptr;
    void *p = __libc_memalign(alignment, n);
    keep(p);
    return p;
}

VOREX_EXPORTED void *aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }

VOREX_EXPORTED int posix_memalign(void **out, size_t alignment, size_t n) {
    void *p = memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}


}  // extern "C"

VOREX_SYSLOG_TO(note_log)

namespace {

// ---- Canonical dumps of the tables.

struct Dumps {
    std::string daemons, permissions;
};

Dumps dumps() { return {vorex::test::daemon_table_dump(), vorex::test::permission_table_dump()}; }

// ---- One cold load in a fresh child.

void use_sample_tree() {
    path_set_kestova_prefix(VOREX_SOURCE_DIR "/examples/sysroot");
    logging_set_sink(quiet_sink);
}

// The cold load with the chosen failures: the daemon table in window 1, the
// permission table in window 2. Returns the allocation calls it made.
long faulty_load(Failing failing, long at) {
    g_failing = failing;
    g_fail_at = at;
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

// What is wrong with one table after a faulty load; empty when nothing.
std::string check_table(const char *what, int which, const std::string &now, const std::string &clean,
                        const std::string &cold, bool empty) {
    std::string wrong;
    if (empty) {
        if (now != cold) wrong += std::string(what) + ": a failed load left something behind; ";
        if (g_live_count[which + 1] != 0)
            wrong += std::string(what) + ": " + std::to_string(g_live_count[which + 1]) +
                     " allocations of the failed load still live; ";
        if (g_not_loaded[which] != 1)
            wrong += std::string(what) + ": " + std::to_string(g_not_loaded[which]) + " lines logged, not 1; ";
    } else {
        if (now != clean) wrong += std::string(what) + ": a table unlike the clean load's; ";
        if (g_not_loaded[which] != 0) wrong += std::string(what) + ": logged as not loaded, yet loaded; ";
    }
    return wrong;
}

// In the child: the faulty load, then the same with memory back.
std::string run_child(Failing failing, long at, const Dumps &clean) {
    const Dumps cold = dumps();
    faulty_load(failing, at);
    const Dumps now = dumps();
    std::string wrong = check_table("daemon table", 0, now.daemons, clean.daemons, cold.daemons, dct_count == 0) +
                        check_table("permission table", 1, now.permissions, clean.permissions,
                                    cold.permissions, require_count == 0);
    (void)daemon_control_init();
    require_init();
    const Dumps again = dumps();
    if (again.daemons != clean.daemons) wrong += "daemon table unlike the clean load's once memory is back; ";
    if (again.permissions != clean.permissions)
        wrong += "permission table unlike the clean load's once memory is back; ";
    return wrong;
}

class AllocationFailure : public ::testing::Test {
  protected:
    void SetUp() override {
        use_sample_tree();
        // The clean load, its tables and its count of allocation calls.
        const std::string reply = vorex::test::child_reply([] {
            const long calls = faulty_load(Failing::never, 0);
            const Dumps d = dumps();
            return std::to_string(calls) + '\n' + std::to_string(d.daemons.size()) + '\n' + d.daemons +
                   d.permissions;
        }, vorex::test::ChildExit::immediately);
        char *rest = nullptr;
        calls_ = std::strtol(reply.c_str(), &rest, 10);
        const size_t daemons_size = std::strtoul(rest + 1, &rest, 10);
        const std::string tables(rest + 1);
        clean_ = {tables.substr(0, daemons_size), tables.substr(daemons_size)};
        ASSERT_GT(calls_, 100) << reply.substr(0, 200);
        ASSERT_NE(clean_.daemons.find("fabmd"), std::string::npos) << "the sample tree changed";
    }

    // Every N from 1 to one past the clean load's calls; the first N that went
    // wrong are named with what went wrong.
    void sweep(Failing failing) {
        std::string report;
        int wrong = 0;
        for (long n = 1; n <= calls_ + 1; ++n) {
            const std::string why = vorex::test::child_reply([&] { return run_child(failing, n, clean_); },
                                                            vorex::test::ChildExit::immediately);
            if (why.empty()) continue;
            if (++wrong <= 10) report += "N = " + std::to_string(n) + ": " + why + "\n";
        }
        EXPECT_EQ(wrong, 0) << "of " << calls_ + 1 << " loads:\n" << report;
    }

    long calls_ = 0;
    Dumps clean_;
};

TEST_F(AllocationFailure, OneFailedAllocationLeavesEachTableWholeOrEmpty) { sweep(Failing::once); }

TEST_F(AllocationFailure, EveryAllocationFailingFromNOnLeavesEachTableWholeOrEmpty) { sweep(Failing::from); }

// The clean load in the child is the one that the sweep compares with: the
// daemon whose products leave out the running one is among the unsupported.
TEST_F(AllocationFailure, TheCleanLoadRefusesWhatTheFilesDoNotGrant) {
    EXPECT_NE(clean_.daemons.find("unsupported="), std::string::npos);
    const size_t list = clean_.daemons.find("\nunsupported=");
    ASSERT_NE(list, std::string::npos);
    EXPECT_NE(clean_.daemons.find("\"fabmd\"", list), std::string::npos) << clean_.daemons.substr(list);
    EXPECT_EQ(clean_.daemons.find("dc_tag=\"fabmd\""), std::string::npos);
}

}  // namespace
