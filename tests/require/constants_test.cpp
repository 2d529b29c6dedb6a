// Well-known constants bound to the exported masks, and the aggregates built
// from them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "require/require_tree.h"

namespace vorex::test {
namespace {

struct Global {
    std::string_view name;
    const uint64_t *mask;
};

const Global kBoundMasks[] = {
#define VOREX_REQ_SINGLE(constant, view) {#view, &view},
#define VOREX_REQ_PAIR(constant, view, control) {#view, &view}, {#control, &control},
#include "require_constants.inc"
#undef VOREX_REQ_SINGLE
#undef VOREX_REQ_PAIR
};

// "MASK=0x..." for every bound mask that is not 0.
std::string bound_masks() {
    std::string out;
    for (const Global &g : kBoundMasks)
        if (*g.mask) out += std::string(g.name) + "=" + hex(*g.mask) + " ";
    return out;
}

std::string entry(std::string_view name, std::string_view constant, std::string_view extra = "") {
    return require_entry("<name>" + std::string(name) + "</name><help>h</help><constant>" +
                         std::string(constant) + "</constant>" + std::string(extra));
}

struct BindCase {
    std::string_view name;
    std::string entries;
    std::string_view masks;  // bound_masks() after loading
};

TEST(RequireConstants, EntriesBindTheirMasks) {
    const std::string pair = "<view/><configure/>";
    const std::string plain = require_entry("<name>plain</name>");
    const BindCase cases[] = {
        {"pair constant on a configure entry", plain + entry("secret", "REQ_SECRET", pair),
         "REQ_SECRET_BIT=0x2 REQ_SECRET_CONTROL_BIT=0x4 "},
        {"single constant", plain + plain + entry("edit", "REQ_EDIT"), "REQ_EDIT_BIT=0x4 "},
        {"unknown constant binds nothing", entry("x", "REQ_NOTHING") + entry("y", "req_edit"), ""},
        {"constant text is trimmed, then matched exactly",
         entry("x", "REQ_EDIT ") + entry("y", "REQ_EDITOR"),
         "REQ_EDIT_BIT=0x1 "},
        {"pair constant without configure binds no control bit",
         plain + entry("config", "REQ_CONFIG", "<view/>"), "REQ_CONFIG_BIT=0x2 "},
        {"single constant on a configure entry binds the view row",
         plain + entry("wheel", "REQ_WHEEL", pair), "REQ_WHEEL_BIT=0x2 "},
        {"the last entry closed wins",
         entry("a", "REQ_TRACE", pair) + entry("b", "REQ_TRACE", pair) + entry("c", "REQ_FIELD") +
             entry("d", "REQ_FIELD"),
         "REQ_FIELD_BIT=0x20 REQ_TRACE_BIT=0x4 REQ_TRACE_CONTROL_BIT=0x8 "},
        {"every constant",
         entry("config", "REQ_CONFIG", pair) + entry("configure", "REQ_CONFIGURE") +
             entry("control", "REQ_CONTROL") + entry("edit", "REQ_EDIT") +
             entry("field", "REQ_FIELD") + entry("floppy", "REQ_FLOPPY") +
             entry("flow-tap", "REQ_FLOW_TAP_OP") + entry("interface", "REQ_INTERFACE", pair) +
             entry("rollback", "REQ_ROLLBACK") + entry("secret", "REQ_SECRET", pair) +
             entry("trace", "REQ_TRACE", pair) + entry("view-config", "REQ_VIEW_CONFIG") +
             entry("wheel", "REQ_WHEEL"),
         "REQ_CONFIG_BIT=0x1 REQ_CONFIG_CONTROL_BIT=0x2 REQ_CONFIGURE_BIT=0x4 "
         "REQ_CONTROL_BIT=0x8 REQ_EDIT_BIT=0x10 REQ_FIELD_BIT=0x20 REQ_FLOPPY_BIT=0x40 "
         "REQ_FLOW_TAP_OP_BIT=0x80 REQ_INTERFACE_BIT=0x100 REQ_INTERFACE_CONTROL_BIT=0x200 "
         "REQ_ROLLBACK_BIT=0x400 REQ_SECRET_BIT=0x800 REQ_SECRET_CONTROL_BIT=0x1000 "
         "REQ_TRACE_BIT=0x2000 REQ_TRACE_CONTROL_BIT=0x4000 REQ_VIEW_CONFIG_BIT=0x8000 "
         "REQ_WHEEL_BIT=0x10000 "},
    };
    for (const BindCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.write("usr/lib/dd/base.dml", require_file(c.entries));
        in_child([&] {
            load_require_table(tree);
            EXPECT_EQ(bound_masks(), c.masks);
        });
    }
}

TEST(RequireConstants, ConstantTextStaysInBothRowsOfAPair) {
    TempTree tree;
    tree.write("usr/lib/dd/base.dml",
               require_file(entry("secret", "REQ_SECRET", "<alias>keys</alias><view/><configure/>")));
    in_child([&] {
        load_require_table(tree);
        ASSERT_EQ(require_count, 2);
        EXPECT_STREQ(require_table[0].constant, "REQ_SECRET");
        // The control row holds the very same texts, not copies.
        EXPECT_EQ(require_table[1].constant, require_table[0].constant);
        EXPECT_EQ(require_table[1].alias, require_table[0].alias);
    });
}

struct AggregateCase {
    std::string_view name;
    std::string entries;
    uint64_t view_no_secret, all_bit;
    int32_t all_control_index;
};

TEST(RequireConstants, AggregatesFollowTheLoadedRows) {
    const std::string pair = "<view/><configure/>";
    const AggregateCase cases[] = {
        {"no flow tap, no secret, no all",
         require_entry("<name>a</name><view/>") + require_entry("<name>b</name>"), 0x1,
         ~uint64_t{0}, -1},
        {"flow tap in row 2 clears that bit only",
         require_entry("<name>a</name>") + require_entry("<name>b</name>") +
             entry("flow-tap-operation", "REQ_FLOW_TAP_OP"),
         0x0, ~uint64_t{0x4}, -1},
        {"secret view row is taken out of all-view",
         require_entry("<name>v</name><view/>") + entry("secret", "REQ_SECRET", pair) +
             require_entry("<name>w</name><view/>"),
         0x9, ~uint64_t{0}, -1},
        {"configure entry all gives all-control",
         require_entry("<name>a</name>") + require_entry("<name>all</name>" + pair), 0x2,
         ~uint64_t{0}, 2},
        {"all-control is also found by alias",
         require_entry("<name>a</name>") + require_entry("<name>b</name><alias>all-control</alias>"),
         0x0, ~uint64_t{0}, 1},
        {"a plain entry named all gives no all-control", require_entry("<name>all</name>"), 0x0,
         ~uint64_t{0}, -1},
    };
    for (const AggregateCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.write("usr/lib/dd/base.dml", require_file(c.entries));
        in_child([&] {
            load_require_table(tree);
            EXPECT_EQ(hex(require_all_view_no_secret), hex(c.view_no_secret));
            EXPECT_EQ(hex(REQ_ALL_BIT), hex(c.all_bit));
            EXPECT_EQ(require_all_control_index, c.all_control_index);
            EXPECT_EQ(REQ_NONE, 0u);
        });
    }
}

}  // namespace
}  // namespace vorex::test
