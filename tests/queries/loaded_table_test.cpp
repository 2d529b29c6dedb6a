// The queries on a table loaded from a small definition tree.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/chassis.h"
#include "vorex/platform/path.h"

namespace {

// Runs the queries on a table that they load themselves from the definition files under this root.
// Each body sets the path prefix first, because the first table-wide query triggers the load and
// takes its files from there. The work runs through in_child, which gives each case an unloaded
// table although the case before it loaded three records. The first test looks at the load alone,
// the second at the answers that the loaded records give.
const std::string kRoot = VOREX_TEST_DATA_DIR "/queries";

// Lets unique_ptr release what bitmap_alloc returned. A temporary from select_all() lives to the
// end of the full expression, so its bitmap outlasts the query it is passed to.
struct BitmapFree {
    void operator()(bitmap_t *bm) const { bitmap_free(bm); }
};

// Selects each possible slot, not just the loaded ones, since the argument is built before the
// query has loaded anything. Bits of slots without a record must add no name.
std::unique_ptr<bitmap_t, BitmapFree> select_all() {
    std::unique_ptr<bitmap_t, BitmapFree> sel(bitmap_alloc(DCT_TABLE_SIZE));
    for (int32_t i = 0; i < DCT_TABLE_SIZE; ++i) bitmap_set(sel.get(), i);
    return sel;
}

}  // namespace

TEST(LoadedTable, EveryTableWideQueryLoadsFirst) {
    struct Case {
        const char *what;
        std::function<void()> query;
    };
    const Case cases[] = {
        {"name to index", [] { daemon_control_name_to_index("x"); }},
        {"ext number", [] { daemon_control_find_ext_number(1); }},
        {"plain names",
         [] {
             char buf[64];
             daemon_control_names(select_all().get(), buf, sizeof buf);
         }},
        {"constant names",
         [] {
             sbuf_t *sb = nullptr;
             char storage[64];
             sbuf_init_buf(&sb, storage, sizeof storage);
             daemon_control_store_names_to_sbuf(select_all().get(), sb);
             sbuf_cleanup(&sb);
         }},
        {"print names",
         [] { vorex::test::capture_stdout([] { daemon_control_print_names(nullptr); }); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vorex::test::in_child([&] {
            path_set_kestova_prefix(kRoot.c_str());
            // Without this check a table loaded earlier would pass for one that the query loaded.
            ASSERT_EQ(dct_count, 0);
            c.query();
            EXPECT_EQ(dct_count, 3);
        });
    }
}

TEST(LoadedTable, LookupsListsAndNames) {
    vorex::test::in_child([] {
        path_set_kestova_prefix(kRoot.c_str());
        // This lookup also performs the load, so it has to come before the first use of dct_count.
        const int32_t routed = daemon_control_name_to_index("routing");
        ASSERT_EQ(dct_count, 3);
        dct_t *d = daemon_control_find("routed");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(routed, d->dc_index);
        EXPECT_EQ(daemon_control_name_to_index("routed"), routed);
        EXPECT_EQ(daemon_control_find_ext_number(4242), d);
        // An unknown name gives 0, the same number as slot 0, so the result alone cannot tell a
        // miss from a match there.
        EXPECT_EQ(daemon_control_name_to_index("nothing"), 0);
        EXPECT_EQ(dct_daemon_unsupported("routed"), 0);

        // The expected list is built from the slots, so this check does not depend on the order in
        // which the load filled them.
        std::string in_index_order;
        for (int32_t i = 0; i < dct_count; ++i)
            in_index_order += std::string(dct_tag(dct_table[i])) + " ";
        char buf[128];
        daemon_control_names(select_all().get(), buf, sizeof buf);
        EXPECT_EQ(buf, in_index_order);
        EXPECT_EQ(
            vorex::test::capture_stdout([] { daemon_control_print_names(select_all().get()); }),
            "DAE_CMDD DAE_ROUTED DAE_SNMP-AGENTD ");

        EXPECT_EQ(dct_pidfile(d), kRoot + "/var/run/routed.pid");
        EXPECT_EQ(dct_mgmt_sock_name(d, 0), kRoot + "/var/run/routed_mgmt");
        // The second argument picks the socket: 1 puts "-check" between the tag and "_mgmt".
        EXPECT_EQ(dct_mgmt_sock_name(d, 1), kRoot + "/var/run/routed-check_mgmt");
        dct_t *cmdd = daemon_control_find("cmdd");
        ASSERT_NE(cmdd, nullptr);
        EXPECT_EQ(dct_is_dds(cmdd), 1);
        // This record has no pid file and gives an empty text, not null, while its management
        // socket is still named.
        EXPECT_STREQ(dct_pidfile(cmdd), "");
        EXPECT_EQ(dct_mgmt_sock_name(cmdd, 0), kRoot + "/var/run/cmdd_mgmt");

        dct_t *snmp = daemon_control_find("snmp-agentd");
        ASSERT_NE(snmp, nullptr);
        chassis_state_t st{};
        st.re_is_master = 1;
        chassis_state_set(&st);
        EXPECT_EQ(dct_allow_peer_daemon(snmp), 1);
        EXPECT_EQ(dct_allow_peer_daemon(d), 1);
        // The record allowed a moment ago is now refused, so the answer has to follow the current
        // chassis state and not an earlier result.
        chassis_state_set(nullptr);
        EXPECT_EQ(dct_allow_peer_daemon(snmp), 0);
        EXPECT_EQ(dct_allow_peer_daemon(d), 1);  // no mode flag: runs anywhere
    });
}
