// Definitions that no sane tree holds: the load must still end in order,
// within bounds and without losing memory (run under the sanitizers).
#include <gtest/gtest.h>

#include <string>

#include "daemon_tree.h"

using namespace vorex::test;

namespace {

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

TEST(HostileInput, OddEntriesLoadInOrder) {
    struct Case {
        const char *name;
        std::string body;
        int32_t admitted;
    };
    const std::string deep =
        repeat("<daemon-entry><name>nd</name>", 16) + repeat("</daemon-entry>", 16);
    const std::string too_deep =
        repeat("<daemon-entry><name>nd</name>", 20) + repeat("</daemon-entry>", 20);
    // clang-format off
    const Case cases[] = {
        {"nested as deep as frames go", deep,                                                         16},
        {"nested deeper than frames go", too_deep,                                                    0},
        {"many product tokens",         named("ad", "<product>" + repeat("vx480,, ", 20000) + "</product>"), 1},
        {"many attribute words",        named("ad", "<restart " + repeat("hidden ", 5000) + "/>"),    1},
        {"many passthru lines",         named("ad", "<init-passthru>" + repeat("<init-line>x</init-line>", 5000) +
                                                    "</init-passthru>"),                              1},
        {"many passthru groups",        named("ad", repeat("<init-passthru><init-product>vx100</init-product>"
                                                           "<init-line>x</init-line></init-passthru>", 2000)), 1},
        {"huge text",                   named(std::string(100000, 'q')),                              1},
        {"flags outside entries",       "<nohup/><product>vx100</product><restart hidden/>"
                                        "<external-id>3</external-id><name>x</name>" + named("ad"),   1},
        {"inner table closes, no stop", named("ad") + "<daemon-table></daemon-table>" + named("bd"), 2},
        {"inner empty table stops",     named("ad") + "<daemon-table/>" + named("bd"),                1},
        {"entry text and stray close",  "<daemon-entry>text<name>ad</name></daemon-entry></x>",       1},
        {"entities and markup in text", named("a&amp;d", "<init-passthru><init-line><![CDATA[<x>]]> &lt;y&gt;"
                                                         "</init-line></init-passthru>"),             1},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        in_child([&] {
            TempTree tree;
            load_one_file(tree, c.body);
            EXPECT_EQ(dct_count, c.admitted);
            for (int32_t i = 0; i < dct_count; ++i) EXPECT_EQ(dct_index(dct_table[i]), i);
        });
    }
}
