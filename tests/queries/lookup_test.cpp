// Name and number lookups, the name test, the "cmdd" test and the list of
// daemons refused for this product.
#include <gtest/gtest.h>

#include <string>

#include "queries/records.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

// Cases name only the fields they set; the rest start at zero on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using vorex::test::HandRecord;
using vorex::test::HandTable;

// Pins down which record wins when several share a name or number, and what comes back when none
// matches: index 0 from the name lookup, null from the number lookup. HandTable fills the table's
// slots in the order of its initialisers, and HandRecord supplies single records for queries that
// take one. The other inputs are the globals dct_count and the list of unsupported daemons. Tests
// that write those by hand put them back before they end, because the next test in the process
// reads the same globals.
TEST(NameToIndex, FindsTagsAndAliasesLowestIndexFirst) {
    HandTable table({
        {.tag = "none", .alias = nullptr},
        {.tag = "chsd", .alias = "chassis-control"},
        {.tag = "routed", .alias = "routing"},
        {.tag = "chassis-control", .alias = "routed"},
        {.tag = "Snmad", .alias = "snmp"},
        {.tag = nullptr, .alias = "tagless"},
        {.tag = "aliasless", .alias = nullptr},
    });
    struct Case {
        const char *name;
        // 0 stands both for a match in slot 0, as with "none", and for no match.
        int32_t index;
    };
    // clang-format off
    const Case cases[] = {
        {"none",             0},
        {"chsd",             1},
        {"chassis-control",  1},   // alias of 1 before tag of 3
        {"routed",           2},   // tag of 2 before alias of 3
        {"routing",          2},
        {"snmp",             4},
        {"Snmad",            4},
        {"snmad",            0},   // exact bytes: case counts
        {"tagless",          5},
        {"aliasless",        6},
        {"chassis",          0},   // a prefix of a name is no name
        {"chsd ",            0},
        {"",                 0},
        {"nothing",          0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Tag and alias are compared slot by slot, not all tags before all aliases.
        // "chassis-control" therefore stops at the alias in slot 1; a pass over the tags first
        // would give 3.
        EXPECT_EQ(daemon_control_name_to_index(c.name), c.index);
    }
    EXPECT_EQ(daemon_control_name_to_index(nullptr), 0);
}

TEST(NameToIndex, StopsAtTheCount) {
    // The records have no alias, so the search for "b" has to get past a null alias in slot 0.
    HandTable table({{.tag = "a"}, {.tag = "b"}, {.tag = "c"}});
    dct_count = 2;  // "c" lies past the count
    EXPECT_EQ(daemon_control_name_to_index("b"), 1);
    EXPECT_EQ(daemon_control_name_to_index("c"), 0);
    // The unset numbers are 0 and all three records share it, so the first slot answers.
    EXPECT_EQ(daemon_control_find_ext_number(0), table[0]);
    // The count covers all three records again before the table is destroyed.
    dct_count = 3;
}

TEST(FindExtNumber, FirstRecordWithTheNumber) {
    HandTable table({
        {.tag = "a", .ext_id = 0},
        {.tag = "b", .ext_id = 17},
        {.tag = "c", .ext_id = -4},
        {.tag = "d", .ext_id = 17},
    });
    // Slots 1 and 3 both carry 17, and the lower one answers.
    EXPECT_EQ(daemon_control_find_ext_number(17), table[1]);
    EXPECT_EQ(daemon_control_find_ext_number(-4), table[2]);
    // Zero is an ordinary number here and finds the record that carries it.
    EXPECT_EQ(daemon_control_find_ext_number(0), table[0]);
    EXPECT_EQ(daemon_control_find_ext_number(18), nullptr);
}

TEST(FindExtNumber, EmptyTableGivesNull) {
    vorex::test::in_child([] {
        vorex::test::TempTree root;  // no definition files: the load admits nothing
        path_set_kestova_prefix(root.root().c_str());
        // A search for 0 must not take an empty slot for a record whose number is 0.
        EXPECT_EQ(daemon_control_find_ext_number(0), nullptr);
        EXPECT_EQ(daemon_control_find_ext_number(5), nullptr);
        EXPECT_EQ(daemon_control_name_to_index("anything"), 0);
        EXPECT_EQ(dct_count, 0);
    });
}

TEST(NameCmp, TagOrAliasExactly) {
    HandRecord both({.tag = "ifd", .alias = "interface"});
    // With one name missing, a query that fails on the other has to compare against null:
    // "interface" here, "ifd" on the next record.
    HandRecord tag_only({.tag = "ifd"});
    HandRecord alias_only({.alias = "interface"});
    struct Case {
        const dct_t *d;
        const char *name;
        int32_t want;
    };
    // clang-format off
    const Case cases[] = {
        {both.get(),       "ifd",        1},
        {both.get(),       "interface",  1},
        {both.get(),       "IFD",        0},
        {both.get(),       "if",         0},
        {both.get(),       "",           0},
        {tag_only.get(),   "ifd",        1},
        {tag_only.get(),   "interface",  0},
        {alias_only.get(), "interface",  1},
        {alias_only.get(), "ifd",        0},
        {nullptr,          "ifd",        0},
        {both.get(),       nullptr,      0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(dct_name_cmp(c.d, c.name), c.want);
    }
}

TEST(IsDds, OnlyTheExactTag) {
    struct Case {
        const char *tag;
        int32_t want;
    };
    const Case cases[] = {{"cmdd", 1},  {"CMDD", 0}, {"cmd", 0},  {"cmdd ", 0},
                          {"xcmdd", 0}, {"", 0},     {nullptr, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag ? c.tag : "(null)");
        // The alias is "cmdd" in each case, so a test that went through dct_name_cmp would answer
        // 1 for all of them.
        HandRecord d({.tag = c.tag, .alias = "cmdd"});  // the alias never counts
        EXPECT_EQ(dct_is_dds(d.get()), c.want);
    }
    EXPECT_EQ(dct_is_dds(nullptr), 0);
}

TEST(DaemonUnsupported, WalksTheListToTheCountOrAGap) {
    // Writable arrays, because the list holds plain char pointers, which a string literal does not
    // convert to in C++.
    char a[] = "dhcsd", b[] = "lagd", c[] = "smpld", d[] = "hidden";
    dct_unsupported_daemons[0] = a;
    dct_unsupported_daemons[1] = b;
    dct_unsupported_daemons[2] = nullptr;  // a gap ends the list
    dct_unsupported_daemons[3] = d;
    dct_unsupported_daemons[4] = c;
    // The count covers all five entries, so only the gap at 2 can hide "hidden" at 3.
    dct_unsupported_count = 5;
    EXPECT_EQ(dct_daemon_unsupported("dhcsd"), 1);
    EXPECT_EQ(dct_daemon_unsupported("lagd"), 1);
    EXPECT_EQ(dct_daemon_unsupported("hidden"), 0);
    EXPECT_EQ(dct_daemon_unsupported("dhcp"), 0);
    EXPECT_EQ(dct_daemon_unsupported(nullptr), 0);
    // "lagd" is still in slot 1 and was found a moment ago, so the count alone now keeps it out.
    dct_unsupported_count = 1;  // entries past the count are not looked at
    EXPECT_EQ(dct_daemon_unsupported("lagd"), 0);
    EXPECT_EQ(dct_daemon_unsupported("dhcsd"), 1);
    // The entries point at arrays local to this test and would dangle once it returns.
    for (int i = 0; i < 5; ++i) dct_unsupported_daemons[i] = nullptr;
    dct_unsupported_count = 0;
}

TEST(DaemonUnsupported, NothingBeforeTheFirstLoad) {
    EXPECT_EQ(dct_count, 0);
    // Unlike the name lookup, this query does not trigger the load; an empty list simply answers
    // 0. The count has to be 0 on entry, so the test depends on earlier ones having left no table
    // behind.
    EXPECT_EQ(dct_daemon_unsupported("dhcsd"), 0);
    EXPECT_EQ(dct_daemon_unsupported(""), 0);
    EXPECT_EQ(dct_count, 0);  // and it loaded nothing
}

TEST(TableWideQueries, ACountPastTheTableWalksOnlyTheTable) {
    HandTable table({{.tag = "a", .ext_id = 3}});
    // With 256 slots the count becomes 356, so the walk has to stop at the smaller of the two.
    dct_count = DCT_TABLE_SIZE + 100;  // slots 1.. are empty; nothing past slot 255 is read
    // Only a name that is missing drives the walk to its end; "a" would stop it at slot 0.
    EXPECT_EQ(daemon_control_name_to_index("b"), 0);
    EXPECT_EQ(daemon_control_find_ext_number(9), nullptr);
    EXPECT_EQ(daemon_control_find_ext_number(3), table[0]);
    dct_unsupported_count = DCT_TABLE_SIZE + 100;  // every entry empty
    EXPECT_EQ(dct_daemon_unsupported("a"), 0);
    dct_unsupported_count = 0;
    // Back to the one record the table was made with.
    dct_count = 1;
}
