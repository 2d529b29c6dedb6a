// Init passthru groups: collection, pruning by product, printing, and the
// insist messages of elements outside every entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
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

// The tail link points at the last group's next link, or at the head.
bool tail_at_the_end(const dct_t *d) {
    dip_t *const *end = &d->dc_init_passthru;
    while (*end) end = &(*end)->dip_next;
    return d->dc_init_passthru_tail == end;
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
        {"removed group is gone for later lines", passthru(line("a")) + passthru(products("vx100") + line("x")) +
                                             line("late"),                                               "  a;\n  late;\n", 1},
        {"removed group is gone for later products", passthru(line("a")) + passthru(products("vx100") + line("x")) +
                                             products("vx100"),                                          "",             0},
        {"removed group, then the earlier changed and re-tested", passthru(line("a")) +
                                             passthru(products("vx100") + line("x")) + products("nosuch") +
                                             "<init-passthru/>" + line("after"),                          "",             0},
        {"outside elements before a removed group", passthru(line("a")) + products("vx480") + line("mid") +
                                             passthru(products("vx100") + line("x")),                     "  a;\n  mid;\n", 1},
        {"a product list after a group, for that group", passthru(products("vx100") + line("a")) + products("vx480"),
                                                                                                        "",             0},
        {"an outside list empties a group without one", passthru(line("a")) + products("nosuch") + "<init-passthru/>",
                                                                                                        "",             0},
        {"a kept group is not changed by a later one's list", passthru(products("vx480") + line("a")) +
                                             passthru(line("b")) + products("vx100") + "<init-passthru/>", "  a;\n",       1},
        {"nested, the inner group goes", passthru(line("a") + passthru(products("vx100") + line("x")) + line("b")),
                                                                                                        "  a;\n  b;\n", 1},
        {"nested, both kept", passthru(line("a") + passthru(line("x")) + line("b")),                    "  a;\n  x;\n  b;\n", 2},
        {"nested, the inner close drops the outer", passthru(products("vx100") + line("a") + passthru(line("x")) +
                                             line("b")),                                                  "  x;\n  b;\n", 1},
        {"an empty element drops the open group", passthru(products("vx100") + line("a") + "<init-passthru/>" +
                                             line("b")),                                                  "",             0},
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
            EXPECT_TRUE(tail_at_the_end(d));
        }
    });
}

namespace {

// The rules written out plainly: every group of the entry is tested at every
// close of a group and at the close of the entry. Running on vx480.
class PlainRules {
  public:
    void open() { groups_.emplace_back(); }
    void close() {
        std::erase_if(groups_, [](const Group &g) { return g.listed && !g.ours; });
    }
    void line(const std::string &text) {
        if (!groups_.empty()) groups_.back().lines.push_back(text);
    }
    void products(bool ours) {
        if (groups_.empty()) return;
        groups_.back().listed = true;
        groups_.back().ours = groups_.back().ours || ours;
    }
    std::string printed() const {
        std::string out;
        for (const Group &g : groups_)
            for (const std::string &l : g.lines) out += l + ";\n";
        return out;
    }
    size_t groups() const { return groups_.size(); }

  private:
    struct Group {
        bool listed = false;  // has a product list
        bool ours = false;    // the list names the running product
        std::vector<std::string> lines;
    };
    std::vector<Group> groups_;
};

struct Sequence {
    std::string elements;
    std::string out;
    size_t groups;
};

// Groups nested up to three deep, closed or empty elements, lines and product
// lists inside and outside them, in any order.
Sequence random_sequence(std::mt19937 &rng) {
    PlainRules rules;
    std::string xml;
    int depth = 0;
    const unsigned steps = rng() % 24;
    for (unsigned i = 0; i < steps; ++i) {
        switch (rng() % 7) {
        case 0:
            if (depth == 3) break;
            xml += "<init-passthru>";
            rules.open();
            ++depth;
            break;
        case 1:
            if (depth == 0) break;
            xml += "</init-passthru>";
            rules.close();
            --depth;
            break;
        case 2:
            xml += "<init-passthru/>";
            rules.close();
            break;
        case 3:
        case 4:
            xml += line("l" + std::to_string(i));
            rules.line("l" + std::to_string(i));
            break;
        case 5:
            xml += products(rng() % 2 ? "vx480" : "vx100, vx480");
            rules.products(true);
            break;
        default:
            xml += products(rng() % 2 ? "vx100" : "nosuch");
            rules.products(false);
            break;
        }
    }
    for (; depth > 0; --depth) {
        xml += "</init-passthru>";
        rules.close();
    }
    rules.close();  // the entry's
    return {xml, rules.printed(), rules.groups()};
}

}  // namespace

TEST(InitPassthru, AgreesWithThePlainRules) {
    constexpr int kLoads = 20;
    constexpr int kEntries = 200;  // of one load, within the table
    std::mt19937 rng(25);
    for (int load = 0; load < kLoads; ++load) {
        std::vector<Sequence> sequences;
        for (int i = 0; i < kEntries; ++i) sequences.push_back(random_sequence(rng));
        in_child([&] {
            TempTree tree;
            std::string body;
            for (int i = 0; i < kEntries; ++i)
                body += named("r" + std::to_string(i) + "d", sequences[size_t(i)].elements);
            load_one_file(tree, body);
            ASSERT_EQ(daemon_control_max(), kEntries);
            for (int i = 0; i < kEntries; ++i) {
                const Sequence &s = sequences[size_t(i)];
                const dct_t *d = dct_table[i];
                ASSERT_EQ(printed(d, ""), s.out) << s.elements;
                ASSERT_EQ(group_count(d), s.groups) << s.elements;
                ASSERT_TRUE(tail_at_the_end(d)) << s.elements;
            }
        });
    }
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
