// The require-entry handlers driven through require_field_map with frames of
// the test's own, as a caller's reader would drive them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "require/require_tree.h"

namespace vorex::test {
namespace {

const field_map_t &map_row(const char *tag, uint32_t mask) {
    for (const field_map_t *row = require_field_map; row->tag; ++row)
        if (std::strcmp(row->tag, tag) == 0 && row->mask == mask) return *row;
    static const field_map_t none{};
    ADD_FAILURE() << "no row for " << tag;
    return none;
}

TEST(RequireEntryHandlers, FieldMapHasTheRowsInOrder) {
    struct Row {
        const char *tag;
        uint32_t offset, mask;
        uintptr_t arg;
    };
    // clang-format off
    const Row rows[] = {
        {"require-entry", 0,                                   ELP_MASK_OPEN,  0},
        {"require-entry", 0,                                   ELP_MASK_CLOSE, 0},
        {"name",      uint32_t(offsetof(require_entry_t, name)),     ELP_MASK_CLOSE, 0},
        {"alias",     uint32_t(offsetof(require_entry_t, alias)),    ELP_MASK_CLOSE, 0},
        {"help",      uint32_t(offsetof(require_entry_t, help)),     ELP_MASK_CLOSE, 0},
        {"constant",  uint32_t(offsetof(require_entry_t, constant)), ELP_MASK_CLOSE, 0},
        {"view",      uint32_t(offsetof(require_entry_t, flags)),    ELP_MASK_CLOSE, REQ_FLAG_VIEW},
        {"configure", uint32_t(offsetof(require_entry_t, flags)),    ELP_MASK_CLOSE, REQ_FLAG_CONFIGURE},
        {"ui-hidden", uint32_t(offsetof(require_entry_t, flags)),    ELP_MASK_CLOSE, REQ_FLAG_UI_HIDDEN},
    };
    // clang-format on
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].tag);
        const field_map_t &row = require_field_map[i];
        ASSERT_NE(row.tag, nullptr);
        EXPECT_STREQ(row.tag, rows[i].tag);
        EXPECT_EQ(row.offset, rows[i].offset);
        EXPECT_EQ(row.mask, rows[i].mask);
        EXPECT_EQ(row.arg, rows[i].arg);
        EXPECT_NE(row.handler, nullptr);
    }
    EXPECT_EQ(require_field_map[2].handler, &parse_string);
    EXPECT_EQ(require_field_map[6].handler, &parse_flags);
    const field_map_t &end = require_field_map[std::size(rows)];
    EXPECT_EQ(end.tag, nullptr);
    EXPECT_EQ(end.handler, nullptr);
}

TEST(RequireEntryHandlers, OpenHandsOutTheNextRowAndCloseCountsIt) {
    in_child([] {
        const field_map_t &open = map_row("require-entry", ELP_MASK_OPEN);
        const field_map_t &close = map_row("require-entry", ELP_MASK_CLOSE);
        char tag[] = "require-entry";

        // A row abandoned by an earlier entry is cleared before it is handed out.
        require_table[0].alias = strdup("left-over");
        require_table[0].flags = REQ_FLAG_UI_HIDDEN;
        elem_frame_t frame{ELP_EVENT_OPEN, tag, nullptr, nullptr, nullptr};
        EXPECT_EQ(open.handler(&open, &frame), 0);
        ASSERT_EQ(frame.usr_data, &require_table[0]);
        EXPECT_EQ(require_table[0].alias, nullptr);
        EXPECT_EQ(require_table[0].flags, 0u);

        require_table[0].name = strdup("edit");
        require_table[0].constant = strdup("REQ_EDIT");
        frame.event = ELP_EVENT_CLOSE;
        EXPECT_EQ(close.handler(&close, &frame), 0);
        EXPECT_EQ(require_count, 1);
        EXPECT_STREQ(require_table[0].help, "Can ");
        EXPECT_EQ(REQ_EDIT_BIT, 1u);

        // A second close of the same frame, or one without a row, changes nothing.
        EXPECT_EQ(close.handler(&close, &frame), 0);
        elem_frame_t empty{ELP_EVENT_CLOSE, tag, nullptr, nullptr, nullptr};
        EXPECT_EQ(close.handler(&close, &empty), 0);
        EXPECT_EQ(require_count, 1);
        EXPECT_STREQ(require_table[0].help, "Can ");

        // A full table refuses the open.
        require_count = REQUIRE_MAX;
        elem_frame_t refused{ELP_EVENT_OPEN, tag, nullptr, nullptr, nullptr};
        EXPECT_EQ(open.handler(&open, &refused), 1);
        EXPECT_EQ(refused.usr_data, nullptr);
    });
}

}  // namespace
}  // namespace vorex::test
