// Loading the permission table from definition trees: rows, help texts, flags
// and the aggregate masks.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "require/require_tree.h"
#include "vorex/platform/hook.h"

namespace vorex::test {
namespace {

struct LoadCase {
    std::string_view name;
    std::string_view entries;  // the require-table of base.dml
    std::string_view rows;     // require_rows() after loading
    uint64_t view, control, op;
};

// clang-format off
constexpr LoadCase kLoadCases[] = {
    {"plain",
     "<require-entry><name>clear</name><help>clear learned state</help></require-entry>",
     "clear|-|Can clear learned state|-|0\n", 0x0, 0x0, 0x1},
    {"view only",
     "<require-entry><name>network</name><help>network state</help><view/></require-entry>",
     "network|-|Can network state|-|1\n", 0x1, 0x0, 0x0},
    {"configure with view",
     "<require-entry><name>plain</name><help>p</help></require-entry>"
     "<require-entry><name>routing</name><alias>rt</alias><help>routing settings</help>"
     "<view/><configure/></require-entry>",
     "plain|-|Can p|-|0\n"
     "routing|rt|Can view routing settings|-|1\n"
     "routing-control|rt|Can modify routing settings|-|2\n", 0x2, 0x4, 0x1},
    {"configure without view",
     "<require-entry><name>system</name><help>system settings</help><configure/></require-entry>",
     "system|-|Can view system settings|-|0\n"
     "system-control|-|Can modify system settings|-|2\n", 0x0, 0x2, 0x1},
    {"ui-hidden pair",
     "<require-entry><name>debug</name><help>debug aids</help><ui-hidden/><view/><configure/>"
     "</require-entry>",
     "debug|-|Can view debug aids|-|5\n"
     "debug-control|-|Can modify debug aids|-|6\n", 0x1, 0x2, 0x0},
    {"ui-hidden single",
     "<require-entry><name>maint</name><help>h</help><ui-hidden/></require-entry>",
     "maint|-|Can h|-|4\n", 0x0, 0x0, 0x1},
    {"texts are trimmed, children at any depth",
     "<require-entry><group><name>\n  shell \t</name></group><help>  start a shell </help>"
     "<note><view/></note></require-entry>",
     "shell|-|Can start a shell|-|1\n", 0x1, 0x0, 0x0},
    {"elements outside an entry and unknown elements change nothing",
     "<name>stray</name><view/><require-entry><name>a</name><help>h</help><colour>red</colour>"
     "</require-entry><constant>REQ_EDIT</constant>",
     "a|-|Can h|-|0\n", 0x0, 0x0, 0x1},
    {"attributes are not read",
     "<require-entry name=\"x\" view=\"1\"><name>a</name><help>h</help></require-entry>",
     "a|-|Can h|-|0\n", 0x0, 0x0, 0x1},
    {"a repeated element keeps its last text",
     "<require-entry><name>first</name><name>second</name><help>one</help><help>two</help>"
     "</require-entry>",
     "second|-|Can two|-|0\n", 0x0, 0x0, 0x1},
    {"an entry written as an empty element writes no row",
     "<require-entry/><require-entry><name>a</name><help>h</help></require-entry><require-entry/>",
     "a|-|Can h|-|0\n", 0x0, 0x0, 0x1},
    {"an entry without a name is not kept",
     "<require-entry><help>nameless</help><alias>x</alias><view/><configure/></require-entry>"
     "<require-entry><name>b</name><help>h</help></require-entry>"
     "<require-entry><name></name><help>empty element gives no name</help></require-entry>"
     "<require-entry><name>c</name><help>h</help><view/></require-entry>",
     "b|-|Can h|-|0\nc|-|Can h|-|1\n", 0x2, 0x0, 0x1},
    {"an entry without help gets the formats applied to the empty text",
     "<require-entry><name>a</name></require-entry>"
     "<require-entry><name>b</name><view/><configure/></require-entry>",
     "a|-|Can |-|0\nb|-|Can view |-|1\nb-control|-|Can modify |-|2\n", 0x2, 0x4, 0x1},
    {"white space only is an empty name, which is still a name",
     "<require-entry><name> </name><help>h</help></require-entry>",
     "|-|Can h|-|0\n", 0x0, 0x0, 0x1},
    {"an entry inside an entry is no entry of its own",
     "<require-entry><name>outer</name><require-entry><name>inner</name><alias>in</alias>"
     "</require-entry><help>h</help></require-entry>"
     "<require-entry><name>next</name><help>n</help></require-entry>",
     "inner|in|Can h|-|0\nnext|-|Can n|-|0\n", 0x0, 0x0, 0x3},
};
// clang-format on

TEST(RequireLoad, EntriesBecomeRows) {
    for (const LoadCase &c : kLoadCases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.write("usr/lib/dd/base.dml", require_file(c.entries));
        in_child([&] {
            load_require_table(tree);
            EXPECT_EQ(require_rows(), c.rows);
            EXPECT_EQ(hex(require_all_view), hex(c.view));
            EXPECT_EQ(hex(require_all_control), hex(c.control));
            EXPECT_EQ(hex(require_op_config), hex(c.op));
            // The row after the last always stays empty and ends the name scan.
            EXPECT_EQ(require_table[require_count].name, nullptr);
            EXPECT_EQ(require_table[require_count].flags, 0u);
        });
    }
}

TEST(RequireLoad, FilesAreReadInDiscoveryOrder) {
    TempTree tree;
    auto one = [](std::string_view name) {
        return require_file(require_entry("<name>" + std::string(name) + "</name><help>h</help>"));
    };
    tree.write("opt/lib/dd/zz.dml", one("opt-other"));
    tree.write("usr/lib/dd/other.dml", one("usr-other"));
    tree.write("opt/lib/dd/fixed.dml", one("fixed"));
    tree.write("usr/lib/dd/base.dml", one("base"));
    tree.write("opt/lib/dd/base.dml", one("second-base"));
    tree.write("usr/lib/dd/notes.txt", one("not-a-definition-file"));
    in_child([&] {
        load_require_table(tree);
        EXPECT_EQ(require_rows(),
                  "base|-|Can h|-|0\nfixed|-|Can h|-|0\nusr-other|-|Can h|-|0\nopt-other|-|Can h|-|0\n");
    });
}

TEST(RequireLoad, FixedFileIsReadWhateverTheSkipHookSays) {
    TempTree tree;
    tree.write("usr/lib/dd/fixed.dml", require_file(require_entry("<name>fixed</name>")));
    in_child([&] {
        platform_hook_register("ui_hook_skip_daemon_table",
                               [](const platform_hook_arg_t *, int32_t *reply) -> int32_t {
                                   *reply = 1;
                                   return 0;
                               });
        load_require_table(tree);
        EXPECT_EQ(require_name_to_index("fixed"), 0);
    });
}

TEST(RequireLoad, EmptyTreeLeavesTableEmptyAndIsTriedAgain) {
    TempTree tree;
    tree.mkdir("usr/lib/dd");
    tree.write("usr/lib/dd/base.dml", "<definitions><daemon-table/></definitions>");
    tree.write("opt/lib/dd/empty.dml", require_file(""));
    in_child([&] {
        load_require_table(tree);
        EXPECT_EQ(require_count, 0);
        EXPECT_EQ(require_max(), 0);
        EXPECT_EQ(require_all_view | require_all_control | require_op_config |
                      require_all_view_no_secret | REQ_NONE,
                  0u);
        EXPECT_EQ(hex(REQ_ALL_BIT), hex(~uint64_t{0}));
        EXPECT_EQ(require_all_control_index, -1);

        // A later call loads what has appeared since.
        tree.write("opt/lib/dd/late.dml",
                   require_file(require_entry("<name>late</name><constant>REQ_EDIT</constant>")));
        require_init();
        EXPECT_EQ(require_rows(), "late|-|Can |REQ_EDIT|0\n");
        EXPECT_EQ(REQ_EDIT_BIT, 1u);
    });
}

TEST(RequireLoad, NoDefinitionDirectoryLeavesTableEmpty) {
    TempTree tree;
    in_child([&] {
        load_require_table(tree);
        EXPECT_EQ(require_count, 0);
        EXPECT_EQ(hex(REQ_ALL_BIT), hex(~uint64_t{0}));
    });
}

TEST(RequireLoad, SecondCallChangesNothing) {
    TempTree tree;
    tree.write("usr/lib/dd/base.dml", require_file(require_entry("<name>a</name><help>h</help>")));
    in_child([&] {
        load_require_table(tree);
        const std::string before = require_rows();
        tree.write("usr/lib/dd/base.dml", require_file(require_entry("<name>b</name>")));
        tree.write("usr/lib/dd/more.dml", require_file(require_entry("<name>c</name>")));
        require_init();
        EXPECT_EQ(require_rows(), before);
        EXPECT_EQ(require_count, 1);
    });
}

// An entry left open by a broken file is not counted and leaves nothing behind:
// neither in the next entry that takes its row nor as a name.
TEST(RequireLoad, AbandonedEntryLeavesNothingBehind) {
    struct Case {
        std::string_view name;
        std::string_view later;  // the file read after the broken one, "" for none
        std::string_view rows;
    };
    const Case cases[] = {
        {"next entry takes the row", "<require-entry><name>next</name><help>h</help></require-entry>",
         "kept|-|Can survive a broken file|-|0\nnext|-|Can h|-|0\n"},
        {"no later entry", "", "kept|-|Can survive a broken file|-|0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.write("usr/lib/dd/base.dml", require_fixture("entry_bad_mismatch.dml"));
        if (!c.later.empty()) tree.write("usr/lib/dd/later.dml", require_file(c.later));
        in_child([&] {
            load_require_table(tree);
            EXPECT_EQ(require_rows(), c.rows);
            EXPECT_EQ(require_name_to_index("abandoned"), -1);
            EXPECT_EQ(require_name_to_index("ghost"), -1);
            EXPECT_EQ(REQ_WHEEL_BIT, 0u);
            EXPECT_EQ(require_all_view, 0u);
        });
    }
}

TEST(RequireLoad, FileEndingInsideAnEntryKeepsWhatClosed) {
    TempTree tree;
    tree.write("usr/lib/dd/base.dml",
               "<definitions><require-table><require-entry><name>a</name></require-entry>"
               "<require-entry><name>cut");
    tree.write("usr/lib/dd/more.dml", require_file(require_entry("<name>b</name><help>h</help>")));
    in_child([&] {
        load_require_table(tree);
        EXPECT_EQ(require_rows(), "a|-|Can |-|0\nb|-|Can h|-|0\n");
    });
}

}  // namespace
}  // namespace vorex::test
