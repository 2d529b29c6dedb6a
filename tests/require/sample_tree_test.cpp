// The permission table that ships in examples/sysroot.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "require/require_tree.h"

namespace vorex::test {
namespace {

void load_sample_tree() {
    path_set_kestova_prefix(VOREX_SOURCE_DIR "/examples/sysroot");
    require_init();
}

TEST(RequireSampleTree, EveryRowRoundTrips) {
    in_child([] {
        load_sample_tree();
        ASSERT_GT(require_count, 0);
        ASSERT_LE(require_count, REQUIRE_MAX);
        uint64_t seen = 0;
        for (int32_t i = 0; i < require_count; ++i) {
            const require_entry_t &row = require_table[i];
            ASSERT_NE(row.name, nullptr) << "row " << i;
            SCOPED_TRACE(row.name);
            const uint64_t bit = uint64_t{1} << i;
            EXPECT_EQ(require_name_to_index(row.name), i) << "names are unique";
            char buf[64];
            EXPECT_EQ(std::string(require_bits_encode(buf, sizeof buf, bit)), std::string(row.name) + " ");
            if (std::strcmp(row.name, "all") != 0) {
                uint64_t mask = 0;
                EXPECT_EQ(require_set_permbits(row.name, &mask), nullptr);
                EXPECT_EQ(mask, bit);
            }
            EXPECT_NE(row.help, nullptr);
            EXPECT_EQ(row.flags & ~uint32_t{REQ_FLAG_VIEW | REQ_FLAG_CONFIGURE | REQ_FLAG_UI_HIDDEN}, 0u);
            seen |= bit;
        }
        EXPECT_EQ(require_all_view | require_all_control | require_op_config, seen);
        EXPECT_EQ(require_all_view & require_all_control, 0u);
    });
}

TEST(RequireSampleTree, WellKnownConstantsNameTheirRows) {
    struct Bound {
        const char *constant;
        const uint64_t *view;
        const uint64_t *control;
    };
    const Bound bound[] = {
#define VOREX_REQ_SINGLE(constant, view) {#constant, &view, nullptr},
#define VOREX_REQ_PAIR(constant, view, control) {#constant, &view, &control},
#include "require_constants.inc"
#undef VOREX_REQ_SINGLE
#undef VOREX_REQ_PAIR
    };
    in_child([&] {
        load_sample_tree();
        for (const Bound &b : bound) {
            SCOPED_TRACE(b.constant);
            ASSERT_EQ(std::popcount(*b.view), 1);
            const int32_t row = std::countr_zero(*b.view);
            EXPECT_STREQ(require_table[row].constant, b.constant);
            if (b.control) {
                EXPECT_EQ(*b.control, *b.view << 1);
                EXPECT_EQ(require_table[row + 1].flags & REQ_FLAG_CONFIGURE, REQ_FLAG_CONFIGURE);
            }
        }
        EXPECT_EQ(REQ_ALL_BIT, ~REQ_FLOW_TAP_OP_BIT);
        EXPECT_EQ(require_all_view_no_secret, require_all_view & ~REQ_SECRET_BIT);
        ASSERT_GE(require_all_control_index, 0);
        EXPECT_STREQ(require_name(require_all_control_index), "all-control");
        EXPECT_EQ(require_is_set("all", REQ_SECRET_BIT | REQ_SECRET_CONTROL_BIT), 1);
        EXPECT_EQ(require_is_set("all", REQ_FLOW_TAP_OP_BIT), 0);
    });
}

}  // namespace
}  // namespace vorex::test
