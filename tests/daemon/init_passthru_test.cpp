// Init passthru groups: collection, pruning by product, printing, and the
// insist messages of elements outside every entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "daemon_tree.h"
#include "vorex/platform/log.h"
#include "vorex/platform/product.h"

using namespace vorex::test;

namespace {

std::string printed(const dct_t *d, const char *prefix) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *out = open_memstream(&buf, &len);
    dct_print_init_passthru(d, out, prefix);
    std::fclose(out);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

size_t group_count(const dct_t *d) {
    size_t n = 0;
    for (const dip_t *g = d->dc_init_passthru; g; g = g->dip_next) ++n;
    return n;
}

std::string passthru(std::string_view inner) {
    return "<init-passthru>" + std::string(inner) + "</init-passthru>";
}
std::string line(std::string_view text) {
    return "<init-line>" + std::string(text) + "</init-line>";
}
std::string products(std::string_view text) {
    return "<init-product>" + std::string(text) + "</init-product>";
}

std::vector<std::string> g_messages;
void keep_message(int32_t level, const char *message) {
    EXPECT_EQ(level, 0);
    g_messages.emplace_back(message);
}

}  // namespace

TEST(InitPassthru, PruningAndPrinting) {
    struct Case {
        const char *name;
        std::string groups;
        const char *out;  // with the prefix "  "
        size_t groups_left;
    };
    // Running on the default model, vx480.
    // clang-format off
    const Case cases[] = {
        {"no product list holds everywhere", passthru(line("a") + line("b")),                          "  a;\n  b;\n", 1},
        {"listed product",                   passthru(products("vx480") + line("a")),                  "  a;\n",       1},
        {"other products only",              passthru(products("vx100, vx200") + line("a")),           "",             0},
        {"unknown products only",            passthru(products("nosuch") + line("a")),                 "",             0},
        {"two lists add up",                 passthru(products("vx100") + products("vx480") + line("a")), "  a;\n",    1},
        {"list after the lines",             passthru(line("a") + products("vx480")),                  "  a;\n",       1},
        {"list after the lines, other",      passthru(line("a") + products("vx100")),                  "",             0},
        {"white space cut at both ends",     passthru(line("  set x = 1 \t\n")),                        "  set x = 1;\n", 1},
        {"white space only",                 passthru(line("   ")),                                     "  ;\n",        1},
        {"line without text",                passthru("<init-line/>" + line("") + line("b")),          "  b;\n",       1},
        {"empty-element group",              "<init-passthru/>",                                        "",             0},
        {"groups in file order",             passthru(line("a1") + line("a2")) + passthru(products("vx100") + line("x")) +
                                             passthru(line("b1")),                                      "  a1;\n  a2;\n  b1;\n", 2},
        {"line outside any group: dropped",  line("lost") + passthru(line("a")),                       "  a;\n",       1},
        {"line outside: to the last group",  passthru(line("a")) + line("late"),                       "  a;\n  late;\n", 1},
        {"product outside: to the last group", passthru(line("a")) + products("vx100") + "<init-passthru/>", "",    0},
        {"product outside, no group closes after it", passthru(line("a")) + products("vx100"),         "",             0},
        {"product outside that names us",    passthru(line("a")) + products("vx480"),                  "  a;\n",       1},
        {"a line after a group that goes, goes with it", passthru(line("a")) + passthru(products("vx100") + line("x")) +
                                             line("late"),                                               "  a;\n",       1},
        {"a product list after a group, for that group", passthru(products("vx100") + line("a")) + products("vx480"),
                                                                                                        "  a;\n",       1},
        {"nothing",                          "",                                                        "",             0},
    };
    // clang-format on
    in_child([&] {
        TempTree tree;
        std::string body;
        for (size_t i = 0; i < std::size(cases); ++i)
            body += named("p" + std::to_string(i) + "d", cases[i].groups);
        load_one_file(tree, body);
        ASSERT_EQ(daemon_control_max(), static_cast<int32_t>(std::size(cases)));
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            const dct_t *d = dct_table[i];
            EXPECT_EQ(printed(d, "  "), cases[i].out);
            EXPECT_EQ(group_count(d), cases[i].groups_left);
            // The tail link points at the last group's next link, or at the head.
            dip_t *const *end = &d->dc_init_passthru;
            while (*end) end = &(*end)->dip_next;
            EXPECT_EQ(d->dc_init_passthru_tail, end);
        }
    });
}

TEST(InitPassthru, NullPrefixAndLabModel) {
    in_child([] {
        product_info_set_model(179);
        TempTree tree;
        const dct_t *d =
            load_one_file(tree, named("ad", passthru(products("vx-lab") + line("lab only")) +
                                                passthru(products("vx480") + line("no"))));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(printed(d, nullptr), "lab only;\n");
        EXPECT_EQ(printed(d, "set "), "set lab only;\n");
    });
}

TEST(InitPassthru, ModelPastTheBitmap) {
    // No bitmap holds such a model, so the record is refused; its groups, pruned
    // or not, go with it and nothing outside a bitmap is read.
    in_child([] {
        product_info_set_model(5000);
        TempTree tree;
        load_one_file(tree, named("ad", passthru(line("all")) +
                                            passthru(products("vx480") + line("listed"))));
        EXPECT_EQ(dct_count, 0);
        EXPECT_EQ(unsupported_tags(), std::vector<std::string>{"ad"});
    });
}

TEST(InitPassthru, PrintingDoesNotPrune) {
    in_child([] {
        TempTree tree;
        load_one_file(tree, named("ad", passthru(line("all")) +
                                            passthru(products("vx480") + line("listed"))));
        ASSERT_EQ(daemon_control_max(), 1);
        product_info_set_model(2);
        EXPECT_EQ(printed(dct_table[0], ""), "all;\nlisted;\n");
    });
}

TEST(InitPassthru, InsistMessagesOutsideEntries) {
    in_child([] {
        logging_set_sink(keep_message);
        TempTree tree;
        load_one_file(
            tree, passthru(line("x") + products("vx480")) + named("ad", passthru(line("kept"))));
        ASSERT_EQ(daemon_control_max(), 1);
        EXPECT_EQ(printed(dct_table[0], ""), "kept;\n");
        ASSERT_EQ(g_messages.size(), 3u);
        const std::regex open_dct(
            "dct_parse_dentries:dc_init_passthru_open:[0-9]+: insist 'dct' failed");
        const std::regex child_dct(
            "dct_parse_dentries:parse_init_passthru:[0-9]+: insist 'dct' failed");
        EXPECT_TRUE(std::regex_match(g_messages[0], open_dct)) << g_messages[0];
        EXPECT_TRUE(std::regex_match(g_messages[1], child_dct)) << g_messages[1];
        EXPECT_TRUE(std::regex_match(g_messages[2], child_dct)) << g_messages[2];
        EXPECT_EQ(g_messages[1], g_messages[2]) << "one check, one line number";
    });
}

TEST(InitPassthru, RecordWithoutGroupsPrintsNothing) {
    dct_t d = {};
    d.dc_init_passthru_tail = &d.dc_init_passthru;
    EXPECT_EQ(printed(&d, "> "), "");
    dct_print_init_passthru(nullptr, stdout, "x");
    dct_print_init_passthru(&d, nullptr, "x");
}

TEST(InitPassthru, PrintPassesOverLinesWithoutText) {
    dips_t second = {nullptr, const_cast<char *>("two")};
    dips_t empty = {&second, nullptr};
    dips_t first = {&empty, const_cast<char *>("one")};
    dip_t g2 = {nullptr, nullptr, nullptr, nullptr};
    dip_t g1 = {&g2, &first, &second.dips_next, nullptr};
    dct_t d = {};
    d.dc_init_passthru = &g1;
    d.dc_init_passthru_tail = &g2.dip_next;
    EXPECT_EQ(printed(&d, "- "), "- one;\n- two;\n");
}
