// The table holds 64 rows, one per mask bit; what does not fit is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "require/require_tree.h"

namespace vorex::test {
namespace {

std::string row_name(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "p%02d", i);
    return buf;
}

// Plain entries named p<first> to p<first + n - 1>.
std::string plain_entries(int first, int n) {
    std::string out;
    for (int i = first; i < first + n; ++i)
        out += require_entry("<name>" + row_name(i) + "</name><help>h</help>");
    return out;
}

TEST(RequireCapacity, SixtyFourRowsFillTheTable) {
    TempTree tree;
    tree.write("usr/lib/dd/base.dml", require_file(plain_entries(0, 40)));
    tree.write("usr/lib/dd/more.dml", require_file(plain_entries(40, 24)));
    in_child([&] {
        load_require_table(tree);
        ASSERT_EQ(require_count, 64);
        for (int i = 0; i < 64; ++i) EXPECT_EQ(require_name_to_index(row_name(i).c_str()), i);
        EXPECT_EQ(require_table[64].name, nullptr);
        EXPECT_EQ(hex(require_op_config), hex(~uint64_t{0}));
        EXPECT_EQ(require_find_number(64), nullptr);
        EXPECT_STREQ(require_name(63), "p63");
    });
}

TEST(RequireCapacity, SixtyFifthEntryEndsTheReadingOfItsFile) {
    TempTree tree;
    // The refused entry's file stops there; a later file stops at its first entry.
    tree.write("usr/lib/dd/base.dml",
               require_file(plain_entries(0, 63) +
                            require_entry("<name>last</name><constant>REQ_EDIT</constant>") +
                            require_entry("<name>refused</name><constant>REQ_WHEEL</constant>") +
                            plain_entries(70, 2)));
    tree.write("usr/lib/dd/more.dml", require_file(plain_entries(80, 2)));
    in_child([&] {
        load_require_table(tree);
        EXPECT_EQ(require_count, 64);
        EXPECT_EQ(require_name_to_index("last"), 63);
        EXPECT_EQ(hex(REQ_EDIT_BIT), hex(uint64_t{1} << 63));
        for (const char *name : {"refused", "p70", "p71", "p80", "p81"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(require_name_to_index(name), -1);
        }
        EXPECT_EQ(REQ_WHEEL_BIT, 0u);
        EXPECT_EQ(require_table[64].name, nullptr);
    });
}

struct PairCase {
    std::string_view name;
    int plain;              // plain entries before the configure entry
    std::string_view last;  // require_rows() of the last loaded row(s)
    uint64_t secret, secret_control, view, control;
};

TEST(RequireCapacity, ConfigureEntryAtTheEnd) {
    constexpr uint64_t kTop = uint64_t{1} << 63;
    constexpr uint64_t kNext = uint64_t{1} << 62;
    const PairCase cases[] = {
        // Row 63 has no room for the control row: the entry stays as read.
        {"in row 63", 63, "pair|-|h|REQ_SECRET|3\n", 0, 0, kTop, kTop},
        {"in row 62", 62,
         "pair|-|Can view h|REQ_SECRET|1\npair-control|-|Can modify h|REQ_SECRET|2\n", kNext, kTop,
         kNext, kTop},
    };
    for (const PairCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.write("usr/lib/dd/base.dml",
                   require_file(plain_entries(0, c.plain) +
                                require_entry("<name>pair</name><help>h</help>"
                                              "<constant>REQ_SECRET</constant><view/><configure/>") +
                                plain_entries(70, 1)));
        in_child([&] {
            load_require_table(tree);
            ASSERT_EQ(require_count, 64);
            const std::string rows = require_rows();
            EXPECT_EQ(rows.substr(rows.size() - c.last.size()), c.last);
            EXPECT_EQ(hex(REQ_SECRET_BIT), hex(c.secret));
            EXPECT_EQ(hex(REQ_SECRET_CONTROL_BIT), hex(c.secret_control));
            EXPECT_EQ(hex(require_all_view), hex(c.view));
            EXPECT_EQ(hex(require_all_control), hex(c.control));
            EXPECT_EQ(require_name_to_index("p70"), -1);
            EXPECT_EQ(require_table[64].name, nullptr);
        });
    }
}

}  // namespace
}  // namespace vorex::test
