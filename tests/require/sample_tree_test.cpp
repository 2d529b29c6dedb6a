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
    // clang-format off
    const Bound bound[] = {
        {"REQ_CONFIG",      &REQ_CONFIG_BIT,      &REQ_CONFIG_CONTROL_BIT},
        {"REQ_CONFIGURE",   &REQ_CONFIGURE_BIT,   nullptr},
        {"REQ_CONTROL",     &REQ_CONTROL_BIT,     nullptr},
        {"REQ_EDIT",        &REQ_EDIT_BIT,        nullptr},
        {"REQ_FIELD",       &REQ_FIELD_BIT,       nullptr},
        {"REQ_FLOPPY",      &REQ_FLOPPY_BIT,      nullptr},
        {"REQ_FLOW_TAP_OP", &REQ_FLOW_TAP_OP_BIT, nullptr},
        {"REQ_INTERFACE",   &REQ_INTERFACE_BIT,   &REQ_INTERFACE_CONTROL_BIT},
        {"REQ_ROLLBACK",    &REQ_ROLLBACK_BIT,    nullptr},
        {"REQ_SECRET",      &REQ_SECRET_BIT,      &REQ_SECRET_CONTROL_BIT},
        {"REQ_TRACE",       &REQ_TRACE_BIT,       &REQ_TRACE_CONTROL_BIT},
        {"REQ_VIEW_CONFIG", &REQ_VIEW_CONFIG_BIT, nullptr},
        {"REQ_WHEEL",       &REQ_WHEEL_BIT,       nullptr},
    };
    // clang-format on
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
