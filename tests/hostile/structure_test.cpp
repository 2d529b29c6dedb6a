// Well-formed bytes in a hostile shape: elements where no one expects them,
// names and lists far too long, constants that collide.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hostile/hostile_load.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"

namespace {

using namespace vorex::test;
using namespace vorex::test::hostile;

std::string text(const char *s) { return s ? s : "(null)"; }

const dct_t *find(const std::string &tag) {
    for (int32_t i = 0; i < dct_count; ++i)
        if (tag == dct_table[i]->dc_tag) return dct_table[i];
    return nullptr;
}

std::string table(std::string_view entries) { return "<daemon-table>" + std::string(entries) + "</daemon-table>"; }

std::string words(int n, const char *word) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(word) + " ";
    return s;
}

const std::string kLongTag = std::string(5000, 'a') + "d";

struct Case {
    const char *what;
    std::string xml;
    std::vector<std::string> tags;  // admitted, in slot order
    std::function<void()> more = [] {};
};

const Case kCases[] = {
    {"a nameless closing tag closes the innermost element",
     table("<daemon-entry><name>xd</name></></daemon-entry><daemon-entry><name>yd</name></daemon-entry>"), {"xd"}},
    {"the root's closing tag inside an entry is a mismatch: the entry is released",
     table("<daemon-entry><name>ad</name></daemon-table><daemon-entry><name>bd</name></daemon-entry>"), {}},
    {"an entry inside an entry is admitted on its own, before the outer one",
     table("<daemon-entry><name>outerd</name><daemon-entry><name>innerd</name></daemon-entry>"
           "<ui-name>outer</ui-name></daemon-entry>"),
     {"innerd", "outerd"},
     [] { EXPECT_EQ(text(find("outerd")->dc_alias), "outer"); }},
    {"an entry written as one empty tag creates nothing",
     table("<daemon-entry/><daemon-entry><name>rd</name></daemon-entry>"), {"rd"}},
    {"an entry without a name is released",
     table("<daemon-entry><ui-name>anonymous</ui-name><init-passthru><init-line>x</init-line></init-passthru>"
           "</daemon-entry>"),
     {}},
    {"children outside every entry store nothing",
     table("<name>strayd</name><restart/><product>vx480</product><external-id>5</external-id>"
           "<init-passthru><init-line>lost</init-line></init-passthru><init-line>lost</init-line><optional/>"
           "<daemon-entry><name>realnd</name></daemon-entry>"),
     {"realnd"},
     [] {
         const dct_t *d = find("realnd");
         EXPECT_EQ(d->dc_flags, 0u);
         EXPECT_EQ(d->dc_ext_id, 0);
         EXPECT_EQ(d->dc_init_passthru, nullptr);
     }},
    {"only the first 40 attribute words count",
     table("<daemon-entry><name>wd</name><restart " + words(39, "w") + "exclude " + "hidden/>"
           "<system-process " + words(40, "w") + "hidden/></daemon-entry>"),
     {"wd"},
     [] {
         EXPECT_EQ(find("wd")->dc_restart, 2);
         EXPECT_EQ(find("wd")->dc_system_process, 1);
     }},
    {"attribute text of empty values, stray equals signs and a quoted \">\"",
     table("<daemon-entry><name>qd</name><restart = \"\" '' =hidden= /><gres a=\"x>y\"/></daemon-entry>"),
     {"qd"},
     [] { EXPECT_EQ(find("qd")->dc_restart, 0); }},
    {"a tag of 5000 letters: derived names are cut to 1023 characters, the binary is not",
     table("<daemon-entry><name>" + kLongTag + "</name></daemon-entry>"),
     {kLongTag},
     [] {
         const dct_t *d = find(kLongTag);
         EXPECT_EQ(text(d->dc_alias), std::string(1023, 'a'));
         EXPECT_EQ(text(d->dc_description), "A" + std::string(1022, 'a'));
         EXPECT_EQ(text(d->dc_binary), "/opt/sbin/" + kLongTag);
         EXPECT_LT(std::strlen(dct_pidfile(d)), 1024u);
         EXPECT_LT(std::strlen(dct_mgmt_sock_name(d, 0)), 1024u);
     }},
    {"numbers past 32 bits and without digits",
     table("<daemon-entry><name>nd</name><pid>99999999999999999999</pid><external-id>-99999999999</external-id>"
           "</daemon-entry><daemon-entry><name>md</name><pid>  -12abc</pid><external-id>x</external-id></daemon-entry>"),
     {"nd", "md"},
     [] { EXPECT_EQ(find("md")->dc_pid, -12); }},
    {"a product list of separators and unknown names only refuses the entry",
     table("<daemon-entry><name>pd</name><product>" + words(20000, ",") + "nope vx480x</product></daemon-entry>"),
     {},
     [] {
         ASSERT_EQ(dct_unsupported_count, 1);
         EXPECT_EQ(text(dct_unsupported_daemons[0]), "pd");
     }},
    {"a group whose products leave the running one out is dropped, the next one stays",
     table("<daemon-entry><name>gd</name><init-passthru><init-product>vs24</init-product><init-line>no</init-line>"
           "</init-passthru><init-line>orphan</init-line><init-passthru><init-line>yes</init-line></init-passthru>"
           "<init-passthru/></daemon-entry>"),
     {"gd"},
     [] { EXPECT_EQ(lines_of(find("gd")), "yes;"); }},
    {"two records with one reserved constant: the placement ends",
     table("<daemon-entry><name>ad</name></daemon-entry><daemon-entry><name>bd</name><constant>DAE_CMDD</constant>"
           "</daemon-entry><daemon-entry><name>cd</name><constant>DAE_CMDD</constant></daemon-entry>"
           "<daemon-entry><name>dd</name><constant>DAE_ACSD</constant></daemon-entry>"),
     {"ad", "bd", "cd", "dd"}},
    {"the reserved constant of slot 0 is taken from its place",
     table("<daemon-entry><name>ad</name></daemon-entry><daemon-entry><name>zd</name><constant>DAE_NONE</constant>"
           "</daemon-entry>"),
     {"zd", "ad"}},
    {"per-file defaults given twice and inside an entry",
     table("<default-binary-path>/a/</default-binary-path><default-binary-path>/b/</default-binary-path>"
           "<daemon-entry><default-package>p1</default-package><name>fd</name></daemon-entry>"
           "<default-package>p2</default-package><daemon-entry><name>gd</name></daemon-entry>"),
     {"fd", "gd"},
     [] {
         EXPECT_EQ(text(find("fd")->dc_binary), "/b/fd");
         EXPECT_EQ(text(find("fd")->dc_package), "p1");
         EXPECT_EQ(text(find("gd")->dc_package), "p2");
     }},
    {"a second root element is not read",
     table("<daemon-entry><name>oned</name></daemon-entry>") + table("<daemon-entry><name>twod</name></daemon-entry>"),
     {"oned"}},
    {"an element name of a megabyte",
     table("<daemon-entry><name>bigd</name><" + std::string(1 << 20, 'n') + ">x</" + std::string(1 << 20, 'n') +
           "></daemon-entry>"),
     {"bigd"}},
};

}  // namespace

TEST(HostileStructure, EachShapeLoadsSoundlyAndKeepsWhatItShould) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        in_child([&] {
            TempTree tree;
            use_only_file(tree, c.xml);
            daemon_control_init();
            expect_sound_daemon_table();
            EXPECT_EQ(loaded_tags(), c.tags);
            if (!testing::Test::HasFailure()) c.more();
        });
    }
}

TEST(HostileStructure, PermissionEntriesInHostileShapes) {
    struct RequireCase {
        const char *what;
        std::string xml;
        std::string rows;  // "name|help|flags;" per row
    };
    const std::string long_name(3000, 'p');
    const RequireCase cases[] = {
        {"an entry without a name gives no row",
         "<require-table><require-entry><help>h</help><view/></require-entry>"
         "<require-entry><name>n</name></require-entry></require-table>",
         "n|Can |0;"},
        {"an entry as one empty tag gives no row",
         "<require-table><require-entry/><require-entry><name>n</name><help>h</help></require-entry></require-table>",
         "n|Can h|0;"},
        {"children outside every entry change nothing",
         "<require-table><name>stray</name><view/><require-entry><name>n</name><help>h</help></require-entry>"
         "</require-table>",
         "n|Can h|0;"},
        {"a configure entry in the last row keeps its row, bound to nothing",
         [] {
             std::string s = "<require-table>";
             for (int i = 0; i < 63; ++i) s += "<require-entry><name>r" + std::to_string(i) + "</name><help>h</help></require-entry>";
             return s + "<require-entry><name>last</name><help>h</help><configure/></require-entry></require-table>";
         }(),
         ""},
        {"a name of 3000 bytes",
         "<require-table><require-entry><name>" + long_name + "</name><help>h</help><view/><configure/>"
         "</require-entry></require-table>",
         long_name + "|Can view h|1;" + long_name + "-control|Can modify h|2;"},
    };
    for (const RequireCase &c : cases) {
        SCOPED_TRACE(c.what);
        in_child([&] {
            TempTree tree;
            use_only_file(tree, c.xml);
            require_init();
            expect_sound_require_table();
            if (c.rows.empty()) {
                EXPECT_EQ(require_count, REQUIRE_MAX);
                return;
            }
            std::string rows;
            for (int32_t i = 0; i < require_count; ++i)
                rows += text(require_table[i].name) + "|" + text(require_table[i].help) + "|" +
                        std::to_string(require_table[i].flags) + ";";
            EXPECT_EQ(rows, c.rows);
            // The long names are cut to the conversions' buffers: the text ends inside it.
            char buf[64];
            require_bits_encode(buf, sizeof buf, ~uint64_t(0));
            EXPECT_LT(std::strlen(buf), sizeof buf);
            const char *bad = require_set_permbits((long_name + "x").c_str(), nullptr);
            ASSERT_NE(bad, nullptr);
            EXPECT_EQ(std::strlen(bad), 2047u < long_name.size() + 1 ? 2047u : long_name.size() + 1);
        });
    }
}
