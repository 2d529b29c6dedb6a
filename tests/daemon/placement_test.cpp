// Placement of the reserved daemon constants after loading.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "daemon_tree.h"

using namespace vorex::test;

namespace {

struct Case {
    const char *name;
    int count;
    std::map<int, const char *> constants;  // admission slot -> constant
    std::vector<int> order;                 // admission slots, in final slot order
};

}  // namespace

TEST(Placement, ReservedConstantsGoToTheirSlots) {
    // The constants of our system: DAE_NONE 0, DAE_CMDD 1, DAE_CFGMD 2, DAE_CHSD 3,
    // DAE_IFCD 4, DAE_RTMD 5, DAE_EVTD 6, DAE_ALMD 7, DAE_ACSD 8.
    // clang-format off
    const Case cases[] = {
        {"exchange with the slot's record", 10, {{9, "DAE_RTMD"}},                     {0, 1, 2, 3, 4, 9, 6, 7, 8, 5}},
        {"already in place",                6,  {{5, "DAE_RTMD"}},                     {0, 1, 2, 3, 4, 5}},
        {"fixed slot past the table",       3,  {{1, "DAE_ACSD"}},                     {0, 1, 2}},
        {"fixed slot is the last one",      9,  {{0, "DAE_ACSD"}},                     {8, 1, 2, 3, 4, 5, 6, 7, 0}},
        {"duplicate: first to arrive wins", 8,  {{5, "DAE_CHSD"}, {7, "DAE_CHSD"}},    {0, 1, 2, 5, 4, 3, 6, 7}},
        {"duplicate: one already there",    8,  {{3, "DAE_CHSD"}, {6, "DAE_CHSD"}},    {0, 1, 2, 3, 4, 5, 6, 7}},
        {"slot examined again",             3,  {{0, "DAE_CMDD"}, {1, "DAE_NONE"}},    {1, 0, 2}},
        {"chain through slots",             6,  {{2, "DAE_RTMD"}, {5, "DAE_CHSD"}},    {0, 1, 3, 5, 4, 2}},
        {"unknown and miscased names stay", 6,  {{4, "DAE_FOO"}, {5, "dae_rtmd"}, {3, ""}}, {0, 1, 2, 3, 4, 5}},
        {"all nine, reversed",              10, {{9, "DAE_NONE"}, {8, "DAE_CMDD"}, {7, "DAE_CFGMD"}, {6, "DAE_CHSD"},
                                                 {5, "DAE_IFCD"}, {4, "DAE_RTMD"}, {3, "DAE_EVTD"}, {2, "DAE_ALMD"},
                                                 {1, "DAE_ACSD"}},                     {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"one record",                      1,  {{0, "DAE_RTMD"}},                     {0}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        in_child([&] {
            TempTree tree;
            std::string body;
            for (int i = 0; i < c.count; ++i) {
                auto it = c.constants.find(i);
                body += named("t" + std::to_string(i) + "d",
                              it == c.constants.end()
                                  ? ""
                                  : "<constant>" + std::string(it->second) + "</constant>");
            }
            load_one_file(tree, body);
            ASSERT_EQ(daemon_control_max(), c.count);
            std::vector<std::string> expected;
            for (int slot : c.order) expected.push_back("t" + std::to_string(slot) + "d");
            EXPECT_EQ(loaded_tags(), expected);
            for (int i = 0; i < c.count; ++i)
                EXPECT_EQ(dct_index(dct_table[i]), i) << "index equals slot " << i;
            EXPECT_EQ(dct_table[c.count], nullptr);
        });
    }
}

TEST(Placement, AcrossFiles) {
    in_child([] {
        TempTree tree;
        tree.write(std::string(kFirstDir) + "base.dml", definitions(named("ad") + named("bd")));
        tree.write(std::string(kSecondDir) + "x.dml",
                   definitions(named("cmdd", "<constant>DAE_CMDD</constant>") + named("cd")));
        load(tree);
        EXPECT_EQ(loaded_tags(), (std::vector<std::string>{"ad", "cmdd", "bd", "cd"}));
        EXPECT_EQ(dct_index(daemon_control_find("bd")), 2);
    });
}
