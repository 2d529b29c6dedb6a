// Permission texts to masks and back, on the table of conversions.dml:
//   0 admin (alias accounts, view)   1 admin-control     2 clear
//   3 flow-tap-operation (REQ_FLOW_TAP_OP)                4 secret (alias keys, view)
//   5 secret-control                 6 all (view)        7 all-control
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "require/require_tree.h"

namespace vorex::test {
namespace {

constexpr uint64_t kAll = ~uint64_t{0x8};  // every bit but flow-tap-operation's
constexpr uint64_t kUnwritten = 0xdeadbeefcafef00d;

// Runs body in a child that has loaded conversions.dml.
template <class F>
void with_table(F &&body) {
    TempTree tree;
    tree.write("usr/lib/dd/base.dml", require_fixture("conversions.dml"));
    in_child([&] {
        load_require_table(tree);
        ASSERT_EQ(require_count, 8);
        body();
    });
}

std::string shown(const char *s) { return s ? "\"" + std::string(s) + "\"" : "null"; }

TEST(RequireConversions, SetPermbitsStopsAtTheFirstUnmatchedName) {
    struct Case {
        const char *text;
        const char *error;  // null on success
        uint64_t mask;      // kUnwritten when an error leaves it alone
    };
    // clang-format off
    const Case cases[] = {
        {"admin",                    nullptr,        0x1},
        {"admin,clear",              nullptr,        0x5},
        {"admin clear",              nullptr,        0x5},
        {"admin\tclear",             nullptr,        0x5},
        {"clear,admin,clear",        nullptr,        0x5},
        {"accounts",                 nullptr,        0x1},  // an alias finds the view row
        {"admin-control",            nullptr,        0x2},
        {"keys,secret-control",      nullptr,        0x30},
        {"all-control",              nullptr,        0x80},
        {"all",                      nullptr,        kAll},
        {"all,flow-tap-operation",   nullptr,        ~uint64_t{0}},
        {"admin, clear",             "",             kUnwritten},
        {"admin  clear",             "",             kUnwritten},
        {",admin",                   "",             kUnwritten},
        {"admin,",                   "",             kUnwritten},
        {"",                         "",             kUnwritten},
        {"admin\nclear",             "admin\nclear", kUnwritten},
        {"clear,nosuch,alsonot",     "nosuch",       kUnwritten},
        {"Admin",                    "Admin",        kUnwritten},
        {"adminx",                   "adminx",       kUnwritten},
        {"admi",                     "admi",         kUnwritten},
        {"ALL",                      "ALL",          kUnwritten},
    };
    // clang-format on
    with_table([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(shown(c.text));
            uint64_t mask = kUnwritten;
            EXPECT_EQ(shown(require_set_permbits(c.text, &mask)), shown(c.error));
            EXPECT_EQ(hex(mask), hex(c.mask));
        }
    });
}

TEST(RequireConversions, GetPermbitsCollectsUnmatchedNames) {
    struct Case {
        const char *text;
        const char *unmatched;
        uint64_t mask;
    };
    // clang-format off
    const Case cases[] = {
        {"admin,clear",               nullptr,             0x5},
        {"admin clear\tkeys",         nullptr,             0x15},
        {"admin\nclear",              nullptr,             0x5},
        {"admin, clear",              " ",                 0x5},
        {"",                          " ",                 0x0},
        {"admin\n",                   " ",                 0x1},
        {"x admin y",                 " x y",              0x1},
        {"Admin\tkeys",               " Admin",            0x10},
        {"all",                       nullptr,             kAll},
        {"all\nflow-tap-operation",   nullptr,             ~uint64_t{0}},
        {"nosuch,,all",               " nosuch ",          kAll},
    };
    // clang-format on
    with_table([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(shown(c.text));
            uint64_t mask = kUnwritten;
            const char *unmatched = "unwritten";
            EXPECT_EQ(require_get_permbits(c.text, &unmatched, &mask), 1);
            EXPECT_EQ(shown(unmatched), shown(c.unmatched));
            EXPECT_EQ(hex(mask), hex(c.mask));
        }
    });
}

TEST(RequireConversions, IsSetWantsEveryBitOfTheMask) {
    struct Case {
        const char *text;
        uint64_t mask;
        int32_t set;
    };
    // clang-format off
    const Case cases[] = {
        {"admin",                    0x5,            0},
        {"admin,clear",              0x5,            1},
        {"clear admin keys",         0x5,            1},
        {"admin",                    0x0,            1},
        {"all",                      kAll,           1},
        {"all",                      0x8,            0},
        {"all",                      ~uint64_t{0},   0},
        {"all,flow-tap-operation",   ~uint64_t{0},   1},
        {"admin,nosuch",             0x1,            0},
        {"nosuch",                   0x0,            0},
        {"",                         0x0,            0},
        {"admin\nclear",             0x0,            0},
        {nullptr,                    0x0,            0},
    };
    // clang-format on
    with_table([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(shown(c.text) + " " + hex(c.mask));
            EXPECT_EQ(require_is_set(c.text, c.mask), c.set);
        }
    });
}

TEST(RequireConversions, BitsEncodeWritesNamesCutToTheBuffer) {
    struct Case {
        uint64_t mask;
        size_t size;
        std::string_view text;
    };
    // clang-format off
    const Case cases[] = {
        {0x5,                  64,  "admin clear "},
        {0xff,                 256, "admin admin-control clear flow-tap-operation secret "
                                    "secret-control all all-control "},
        {0x101,                64,  "admin "},        // bit 8 names no loaded row
        {uint64_t{1} << 63,    64,  ""},
        {0x0,                  64,  ""},
        {0x5,                  1,   ""},
        {0x5,                  2,   "a"},
        {0x5,                  6,   "admin"},
        {0x5,                  7,   "admin "},
        {0x5,                  8,   "admin c"},
        {0x5,                  12,  "admin clear"},
        {0x5,                  13,  "admin clear "},
    };
    // clang-format on
    with_table([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(hex(c.mask) + " in " + std::to_string(c.size));
            char buf[300];
            std::memset(buf, 'Z', sizeof buf);
            EXPECT_EQ(require_bits_encode(buf, c.size, c.mask), buf);
            EXPECT_EQ(std::string(buf), c.text);
            EXPECT_EQ(std::string_view(buf + c.size, sizeof buf - c.size),
                      std::string(sizeof buf - c.size, 'Z'));
        }
        char untouched = 'Z';
        EXPECT_EQ(require_bits_encode(&untouched, 0, 0x5), &untouched);
        EXPECT_EQ(untouched, 'Z');
    });
}

TEST(RequireConversions, RowQueriesAnswerLoadedRowsOnly) {
    struct Case {
        int32_t n;
        const char *name;
        const char *help;
    };
    // clang-format off
    const Case cases[] = {
        {0,        "admin",       "Can view user accounts"},
        {2,        "clear",       "Can clear learned state"},
        {7,        "all-control", "Can modify everything"},
        {8,        nullptr,       nullptr},
        {64,       nullptr,       nullptr},
        {65,       nullptr,       nullptr},
        {-1,       nullptr,       nullptr},
        {INT_MIN,  nullptr,       nullptr},
        {INT_MAX,  nullptr,       nullptr},
    };
    // clang-format on
    with_table([&] {
        EXPECT_EQ(require_max(), 8);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.n);
            EXPECT_EQ(shown(require_name(c.n)), shown(c.name));
            EXPECT_EQ(shown(require_help(c.n)), shown(c.help));
            EXPECT_EQ(require_find_number(c.n), c.name ? &require_table[c.n] : nullptr);
        }
    });
}

TEST(RequireConversions, NameToIndexTriesNameThenAlias) {
    struct Case {
        const char *name;
        int32_t index;
    };
    // clang-format off
    const Case cases[] = {
        {"admin", 0}, {"accounts", 0}, {"admin-control", 1}, {"keys", 4}, {"secret-control", 5},
        {"all", 6},   {"all-control", 7}, {"nosuch", -1}, {"", -1}, {"admin ", -1}, {nullptr, -1},
    };
    // clang-format on
    with_table([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(shown(c.name));
            EXPECT_EQ(require_name_to_index(c.name), c.index);
        }
        EXPECT_EQ(require_all_control_index, 7);
    });
}

TEST(RequireConversions, EveryRowRoundTrips) {
    with_table([] {
        for (int32_t i = 0; i < require_max(); ++i) {
            const char *name = require_name(i);
            ASSERT_NE(name, nullptr);
            SCOPED_TRACE(name);
            const uint64_t bit = uint64_t{1} << i;
            EXPECT_EQ(require_name_to_index(name), i);
            char buf[128];
            EXPECT_EQ(std::string(require_bits_encode(buf, sizeof buf, bit)), std::string(name) + " ");
            uint64_t mask = 0;
            if (std::string_view(name) == "all") continue;  // the keyword wins over the row
            EXPECT_EQ(require_set_permbits(name, &mask), nullptr);
            EXPECT_EQ(hex(mask), hex(bit));
        }
    });
}

TEST(RequireConversions, ResultBuffersCutLongNames) {
    with_table([] {
        const std::string long_name(3000, 'x');
        const char *error = require_set_permbits(long_name.c_str(), nullptr);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(std::string(error), long_name.substr(0, 2047));

        const std::string name(100, 'y');
        const std::string text = name + "," + name + ",admin," + name;
        const char *unmatched = nullptr;
        uint64_t mask = 0;
        EXPECT_EQ(require_get_permbits(text.c_str(), &unmatched, &mask), 1);
        ASSERT_NE(unmatched, nullptr);
        EXPECT_EQ(std::string(unmatched), (" " + name + " " + name + " " + name).substr(0, 255));
        EXPECT_EQ(mask, 0x1u);

        // The next call replaces the text of the last one.
        EXPECT_EQ(require_get_permbits("z", &unmatched, &mask), 1);
        EXPECT_STREQ(unmatched, " z");
        EXPECT_STREQ(require_set_permbits("w", &mask), "w");
    });
}

TEST(RequireConversions, KeywordAllLoadsTheTable) {
    TempTree tree;
    tree.write("usr/lib/dd/base.dml", require_fixture("conversions.dml"));
    in_child([&] {
        path_set_kestova_prefix(tree.root().c_str());
        EXPECT_EQ(require_max(), 0);
        EXPECT_EQ(require_find_number(0), nullptr);
        EXPECT_EQ(require_name_to_index("admin"), -1);
        char buf[16] = "unchanged";
        EXPECT_STREQ(require_bits_encode(buf, sizeof buf, ~uint64_t{0}), "");
        uint64_t mask = kUnwritten;
        // A name before the keyword is unmatched, and the table stays unloaded.
        EXPECT_STREQ(require_set_permbits("flow-tap-operation,all", &mask), "flow-tap-operation");
        EXPECT_EQ(require_count, 0);
        EXPECT_EQ(require_is_set("admin", 0), 0);
        EXPECT_EQ(require_set_permbits("all,flow-tap-operation", &mask), nullptr);
        EXPECT_EQ(hex(mask), hex(~uint64_t{0}));
        EXPECT_EQ(require_count, 8);
    });
    in_child([&] {
        path_set_kestova_prefix(tree.root().c_str());
        const char *unmatched = nullptr;
        uint64_t mask = 0;
        EXPECT_EQ(require_get_permbits("flow-tap-operation all flow-tap-operation", &unmatched, &mask),
                  1);
        EXPECT_STREQ(unmatched, " flow-tap-operation");
        EXPECT_EQ(hex(mask), hex(~uint64_t{0}));
    });
}

TEST(RequireConversions, EmptyNameMatchesARowWithAnEmptyName) {
    TempTree tree;
    tree.write("usr/lib/dd/base.dml",
               require_file(require_entry("<name>a</name>") + require_entry("<name> </name>") +
                            require_entry("<name>b</name>")));
    in_child([&] {
        load_require_table(tree);
        uint64_t mask = 0;
        EXPECT_EQ(require_set_permbits("a, b", &mask), nullptr);
        EXPECT_EQ(mask, 0x7u);
        const char *unmatched = "unwritten";
        EXPECT_EQ(require_get_permbits("", &unmatched, &mask), 1);
        EXPECT_EQ(unmatched, nullptr);
        EXPECT_EQ(mask, 0x2u);
    });
}

}  // namespace
}  // namespace vorex::test
