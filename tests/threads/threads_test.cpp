// The tables from several threads: first calls made at once load each table
// exactly once and every caller sees it whole; readers after the load agree
// with it. Built once more under ThreadSanitizer (the tsan preset).

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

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

}  // namespace
