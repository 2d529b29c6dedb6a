// The tables from several threads: first calls made at once load each table
// exactly once and every caller sees it whole; readers after the load agree
// with it; a fork (from another thread and from the loading one), a nested
// load and a caller's own read during a load. Built once more under
// ThreadSanitizer (the tsan preset).

#include <sys/syscall.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/interposition.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/hook.h"
#include "vorex/platform/path.h"
#include "vorex/platform/product.h"
#include "vorex/platform/xml.h"

namespace {

// ---- What the platform does during a load, as a test sets it.

enum class During {
    nothing,
    nested_load_from_hook,     // the skip hook loads the permission table, and that load fails
    nested_load_from_product,  // so does the product service, asked inside a read
    wait_for_reader,           // the skip hook waits for another thread's dct_parse_xml
    fork_from_hook,            // the skip hook forks, from the loading thread itself
};
std::atomic<During> g_during{During::nothing};
std::atomic<bool> g_in_load{false};      // the skip hook was asked
std::atomic<bool> g_nested_done{false};  // the nested load ran
std::atomic<bool> g_reader_done{false};
std::atomic<bool> g_reader_done_inside{false};
pid_t g_hook_child = -1;  // the fork that the skip hook made; 0 in that child
std::thread *g_child_reader = nullptr;        // in that child, a query started inside the load
std::atomic<int32_t> g_child_reader_count{-1};  // the count that the query saw
thread_local bool t_failing_nested = false;

std::mutex g_lines_mutex;
std::vector<std::string> g_error_lines;


// Bounded, so that a load that never asks the hook fails the test instead of holding it.
bool wait_for(const std::atomic<bool> &flag) {
    for (int i = 0; i < 20000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::microseconds(50));
    return flag;
}

// A load of the permission table whose every file fails for want of memory.
void nested_failing_load() {
    if (g_nested_done.exchange(true)) return;
    t_failing_nested = true;
    require_init();
    t_failing_nested = false;
}

int32_t skip_hook(const platform_hook_arg_t *, int32_t *reply) {
    *reply = 0;
    g_in_load = true;
    switch (g_during.load()) {
        case During::nested_load_from_hook:
            nested_failing_load();
            break;
        case During::wait_for_reader:
            // Bounded: the reader cannot finish while this load holds the lock.
            for (int i = 0; i < 100 && !g_reader_done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            g_reader_done_inside = g_reader_done.load();
            break;
        case During::fork_from_hook:
            if (g_hook_child >= 0) break;
            g_hook_child = fork();
            if (g_hook_child != 0) break;
            // The child's load holds the lock: a query of another thread waits for its end.
            g_child_reader = new std::thread([] {
                daemon_control_init();
                g_child_reader_count = dct_count;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            break;
        default:
            // Long enough for a fork to land inside the load.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            break;
    }
    return 0;
}

void note_log(int priority, const char *text) {
    if ((priority & LOG_PRIMASK) != LOG_ERR) return;
    const std::lock_guard<std::mutex> hold(g_lines_mutex);
    g_error_lines.emplace_back(text);
}

}  // namespace

extern "C" {

VOREX_EXPORTED fbuf_t *fbuf_open(const char *path) {
    VOREX_NEXT(fbuf_open);
    if (t_failing_nested) {
        errno = ENOMEM;
        return nullptr;
    }
    return next_fbuf_open(path);
}

VOREX_EXPORTED uint32_t product_model_or_base_model(void) {
    VOREX_NEXT(product_model_or_base_model);
    if (g_during == During::nested_load_from_product && !t_failing_nested) nested_failing_load();
    return next_product_model_or_base_model();
}

}  // extern "C"

VOREX_SYSLOG_TO(note_log)

namespace {

void use_sample_tree() { path_set_kestova_prefix(VOREX_SOURCE_DIR "/examples/sysroot"); }

struct Counts {
    int32_t daemons = 0, permissions = 0;
};

// What went wrong with the loaded tables; empty when nothing.
std::string check_tables(const Counts &clean) {
    std::string wrong;
    if (dct_count != clean.daemons)
        wrong += "dct_count " + std::to_string(dct_count) + ", not " + std::to_string(clean.daemons) + "; ";
    if (require_count != clean.permissions)
        wrong += "require_count " + std::to_string(require_count) + ", not " + std::to_string(clean.permissions) + "; ";
    std::set<std::string> tags, names;
    for (int32_t i = 0; i < dct_count && i < DCT_TABLE_SIZE; ++i)
        if (!dct_table[i] || !dct_table[i]->dc_tag || !tags.insert(dct_table[i]->dc_tag).second)
            wrong += "slot " + std::to_string(i) + " empty or a duplicate; ";
    for (int32_t i = 0; i < require_count && i < REQUIRE_MAX; ++i)
        if (!require_table[i].name || !names.insert(require_table[i].name).second)
            wrong += "row " + std::to_string(i) + " empty or a duplicate; ";
    return wrong;
}

Counts clean_counts() {
    Counts c;
    const std::string reply = vorex::test::child_reply([] {
        daemon_control_init();
        require_init();
        return std::to_string(dct_count) + " " + std::to_string(require_count);
    }, vorex::test::ChildExit::with_exit);
    std::sscanf(reply.c_str(), "%d %d", &c.daemons, &c.permissions);
    return c;
}

// The exit status of child, or -1 when it has not ended within 5 s (it is
// killed then): a child that hangs fails the test instead of holding it.
int status_within_5s(pid_t child) {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(child, &status, WNOHANG) != 0) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (waitpid(child, &status, WNOHANG) != 0) return status;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

constexpr int kFirstCallers = 8;
constexpr int kRuns = 50;

// Half the threads ask the daemon table, half load the permission table and
// look a row up, all released at the same moment.
std::string first_calls_at_once(const Counts &clean) {
    std::barrier start(kFirstCallers);
    std::vector<std::string> seen(kFirstCallers);
    std::vector<std::thread> threads;
    for (int t = 0; t < kFirstCallers; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            if (t % 2 == 0) {
                const dct_t *d = daemon_control_find("cmdd");
                // A caller that waited for the load sees the whole table.
                if (!d || daemon_control_max() != clean.daemons) seen[t] = "daemon table seen partly; ";
            } else {
                require_init();
                if (require_name_to_index("all-control") < 0 || require_max() != clean.permissions)
                    seen[t] = "permission table seen partly; ";
            }
        });
    }
    for (std::thread &th : threads) th.join();
    require_init();
    std::string wrong;
    for (const std::string &s : seen) wrong += s;
    return wrong + check_tables(clean);
}

TEST(Threads, FirstCallsAtOnceLoadEachTableOnceAndShowItWhole) {
    use_sample_tree();
    const Counts clean = clean_counts();
    ASSERT_GT(clean.daemons, 0);
    ASSERT_GT(clean.permissions, 0);
    std::string report;
    int wrong = 0;
    for (int run = 0; run < kRuns; ++run) {
        const std::string why = vorex::test::child_reply([&] { return first_calls_at_once(clean); },
                                                    vorex::test::ChildExit::with_exit);
        if (why.empty()) continue;
        if (++wrong <= 5) report += "run " + std::to_string(run) + ": " + why + "\n";
    }
    EXPECT_EQ(wrong, 0) << report;
}

// A first load that finds no definitions leaves both tables empty, and the
// next queries load again. Callers that come at once then must still wait for
// the whole table: none may take the empty load's end for this one's.
TEST(Threads, CallersAfterAnEmptyLoadWaitForTheNextWholeLoad) {
    use_sample_tree();
    const Counts clean = clean_counts();
    ASSERT_GT(clean.daemons, 0);
    char empty[] = "/tmp/vorex-threads-empty.XXXXXX";
    ASSERT_NE(mkdtemp(empty), nullptr);
    std::string report;
    int wrong = 0;
    for (int run = 0; run < kRuns; ++run) {
        const std::string why = vorex::test::child_reply([&] {
            path_set_kestova_prefix(empty);
            daemon_control_init();
            require_init();
            if (dct_count != 0 || require_count != 0) return std::string("the empty tree loaded rows; ");
            use_sample_tree();
            return first_calls_at_once(clean);
        }, vorex::test::ChildExit::with_exit);
        if (why.empty()) continue;
        if (++wrong <= 5) report += "run " + std::to_string(run) + ": " + why + "\n";
    }
    rmdir(empty);
    EXPECT_EQ(wrong, 0) << report;
}

// Sixteen threads read the loaded tables for a bounded number of rounds and
// always find what the loading thread found.
TEST(Threads, ReadersAfterALoadAgreeWithIt) {
    use_sample_tree();
    daemon_control_init();
    require_init();
    ASSERT_GT(dct_count, 0);
    ASSERT_GT(require_count, 0);
    std::vector<std::string> tags, names;
    for (int32_t i = 0; i < dct_count; ++i) tags.push_back(dct_table[i]->dc_tag);
    for (int32_t i = 0; i < require_count; ++i) names.push_back(require_table[i].name);
    constexpr int kReaders = 16;
    constexpr int kRounds = 200;
    std::barrier start(kReaders);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kReaders; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                daemon_control_init();
                require_init();
                const size_t i = size_t(t + round) % tags.size();
                const dct_t *d = daemon_control_find(tags[i].c_str());
                if (!d || d != daemon_control_find_number(int32_t(i)) || dct_has_product_support(d) == 0)
                    ++mismatches;
                if (daemon_control_name_to_index(tags[i].c_str()) != int32_t(i)) ++mismatches;
                const size_t j = size_t(t * 7 + round) % names.size();
                if (require_name_to_index(names[j].c_str()) != int32_t(j)) ++mismatches;
                if (daemon_control_find("no-such-daemon") != nullptr) ++mismatches;
            }
        });
    }
    for (std::thread &th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(check_tables({int32_t(tags.size()), int32_t(names.size())}), "");
}

// Forks while another thread loads: each fork waits for the load, and the
// child, with one thread and a lock made anew, queries whole tables at once.
TEST(Threads, AForkDuringALoadGivesAChildWithWholeTables) {
    ASSERT_EQ(dct_count, 0) << "a cold process (ctest runs each test in its own)";
    use_sample_tree();
    const Counts clean = clean_counts();
    ASSERT_GT(clean.daemons, 0);
    ASSERT_EQ(platform_hook_register("ui_hook_skip_daemon_table", skip_hook), 0);
    std::string report;
    int wrong = 0;
    for (int run = 0; run < kRuns; ++run) {
        const std::string why = vorex::test::child_reply([&] {
            std::thread loader([] {
                daemon_control_init();
                require_init();
            });
            if (!wait_for(g_in_load)) {
                loader.join();
                return std::string("the load never asked the hook; ");
            }
            const pid_t child = fork();
            if (child == 0) {
                (void)daemon_control_find("cmdd");
                require_init();
                // Ended by the system call itself: ThreadSanitizer's checks at
                // _exit would take the loader, a thread of the parent that the
                // child has only in name, for one the child never joined.
                syscall(SYS_exit_group, check_tables(clean).empty() ? 0 : 3);
            }
            loader.join();
            if (child < 0) return std::string("no fork; ");
            const int status = status_within_5s(child);
            if (status < 0) return std::string("the child's first query never returned; ");
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::string("the child saw tables in part; ");
            return check_tables(clean);
        }, vorex::test::ChildExit::with_exit);
        if (why.empty()) continue;
        report += "run " + std::to_string(run) + ": " + why + "\n";
        // A child that hangs costs seconds: a few tell enough.
        if (++wrong == 3) break;
    }
    EXPECT_EQ(wrong, 0) << report;
}

// A fork from the loading thread itself (a hook's) does not wait for the load:
// the child goes on with it where it stood, holding its lock made anew, so
// that a query of another thread of the child waits for its end; the lock
// serves the child's threads after it.
TEST(Threads, AForkFromTheLoadingThreadGoesOnWithTheLoad) {
    ASSERT_EQ(dct_count, 0) << "a cold process (ctest runs each test in its own)";
    use_sample_tree();
    const Counts clean = clean_counts();
    ASSERT_EQ(platform_hook_register("ui_hook_skip_daemon_table", skip_hook), 0);
    const std::string why = vorex::test::child_reply([&] {
        g_during = During::fork_from_hook;
        daemon_control_init();
        require_init();
        if (g_hook_child == 0) {
            g_child_reader->join();
            if (g_child_reader_count != clean.daemons) syscall(SYS_exit_group, 4);
            // The load again, from another thread of the child: it takes the new lock.
            std::thread again([] {
                dct_count = 0;
                daemon_control_init();
            });
            again.join();
            syscall(SYS_exit_group, check_tables(clean).empty() ? 0 : 3);
        }
        if (g_hook_child < 0) return std::string("no fork; ");
        const int status = status_within_5s(g_hook_child);
        if (status < 0) return std::string("the child's load never ended; ");
        if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
            return std::string("a query of the child's own did not wait for its load; ");
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::string("the child's tables are not whole; ");
        return check_tables(clean);
    }, vorex::test::ChildExit::with_exit);
    EXPECT_EQ(why, "");
}

// A load that a hook or a product service starts inside the daemon table's
// load, and that fails, fails alone: the daemon table loads whole, the
// permission table is empty with its one error line, and another thread's
// query after the load loads it whole.
TEST(Threads, ANestedLoadThatFailsFailsAlone) {
    ASSERT_EQ(dct_count, 0) << "a cold process (ctest runs each test in its own)";
    use_sample_tree();
    const Counts clean = clean_counts();
    ASSERT_EQ(platform_hook_register("ui_hook_skip_daemon_table", skip_hook), 0);
    for (const During during : {During::nested_load_from_hook, During::nested_load_from_product}) {
        SCOPED_TRACE(during == During::nested_load_from_hook ? "from the hook" : "from the product service");
        const std::string why = vorex::test::child_reply([&] {
            g_during = during;
            int32_t count_after_nested = -1;
            std::thread other([&] {
                (void)wait_for(g_in_load);
                require_init();
                count_after_nested = require_count;
            });
            (void)daemon_control_find("cmdd");
            other.join();
            std::string wrong;
            if (!g_nested_done) wrong += "no nested load ran; ";
            if (dct_count != clean.daemons) wrong += "the outer load failed with the nested one; ";
            if (count_after_nested != clean.permissions) wrong += "the next query did not load the permission table; ";
            const std::lock_guard<std::mutex> hold(g_lines_mutex);
            if (g_error_lines.size() != 1 || !g_error_lines[0].starts_with("permission table not loaded: ") ||
                !g_error_lines[0].ends_with(": Cannot allocate memory"))
                wrong += std::to_string(g_error_lines.size()) + " error lines, not the nested load's one (" +
                         (g_error_lines.empty() ? "" : g_error_lines[0]) + "); ";
            return wrong + check_tables(clean);
        }, vorex::test::ChildExit::with_exit);
        EXPECT_EQ(why, "");
    }
}

int g_names_read = 0;  // by the reader's thread, looked at after it is joined

int32_t count_name(const field_map_t *, elem_frame_t *frame) {
    if (frame->text) ++g_names_read;
    return 0;
}

// A caller's own dct_parse_xml while another thread loads waits for the load:
// both swap the process-wide get method of the input library.
TEST(Threads, ACallersOwnReadWaitsForALoadInProgress) {
    ASSERT_EQ(dct_count, 0) << "a cold process (ctest runs each test in its own)";
    use_sample_tree();
    ASSERT_EQ(platform_hook_register("ui_hook_skip_daemon_table", skip_hook), 0);
    const std::string why = vorex::test::child_reply([] {
        g_during = During::wait_for_reader;
        int32_t result = -1;
        std::thread reader([&] {
            (void)wait_for(g_in_load);
            // clang-format off
            static const field_map_t names[] = {
                /* tag     offset  mask            handler     arg */
                { "name",  0,      ELP_MASK_CLOSE, count_name, 0 },
                { nullptr, 0,      0,              nullptr,    0 },
            };
            // clang-format on
            result = dct_parse_xml(VOREX_SOURCE_DIR "/examples/sysroot/usr/lib/dd/base.dml", "daemon-table", names);
            g_reader_done = true;
        });
        daemon_control_init();
        reader.join();
        std::string wrong;
        if (g_reader_done_inside) wrong += "the caller's read ran inside the load; ";
        if (result != 1 || g_names_read == 0) wrong += "the caller's read did not read its file; ";
        return wrong;
    }, vorex::test::ChildExit::with_exit);
    EXPECT_EQ(why, "");
}

}  // namespace
