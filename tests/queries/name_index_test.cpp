// The lookups by name and by external identifier on a loaded table answer as
// a walk of the table does: on a table with names shared between tags and
// aliases, after a caller wrote dct_table or dct_count, and for every order in
// which two records can share a name.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "daemon/daemon_tree.h"
#include "queries/records.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"

// Cases name only the fields they set; the rest start at zero on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using vorex::test::named;

int32_t walked_slots() {
    return dct_count < 0 ? 0 : dct_count > DCT_TABLE_SIZE ? DCT_TABLE_SIZE : dct_count;
}

// The walk the lookups answer for: the first slot, tag or alias alike.
const dct_t *walk_name(const char *name) {
    for (int32_t i = 0; i < walked_slots(); ++i)
        if (dct_name_cmp(dct_table[i], name)) return dct_table[i];
    return nullptr;
}

const dct_t *walk_ext_id(int32_t id) {
    for (int32_t i = 0; i < walked_slots(); ++i)
        if (dct_table[i] && dct_table[i]->dc_ext_id == id) return dct_table[i];
    return nullptr;
}

// Every tag and alias of the table, what each is one byte short of and one
// byte past, and names no record carries.
std::set<std::string> names_around_table() {
    std::set<std::string> names = {"", "no-such-daemon", "a-name-longer-than-any-tag-of-the-table"};
    for (int32_t i = 0; i < walked_slots(); ++i) {
        if (!dct_table[i]) continue;
        for (const char *text : {dct_table[i]->dc_tag, dct_table[i]->dc_alias}) {
            if (!text) continue;
            const std::string s = text;
            names.insert(s);
            names.insert(s + "x");
            if (!s.empty()) names.insert(s.substr(0, s.size() - 1));
        }
    }
    return names;
}

std::set<int32_t> ids_around_table() {
    std::set<int32_t> ids = {0, -1, INT32_MIN, INT32_MAX, 999999};
    for (int32_t i = 0; i < walked_slots(); ++i) {
        if (!dct_table[i]) continue;
        ids.insert(dct_table[i]->dc_ext_id);
        ids.insert(dct_table[i]->dc_ext_id + 1);
    }
    return ids;
}

void expect_walk_answers(const std::set<std::string> &names, const std::set<int32_t> &ids) {
    for (const std::string &name : names) {
        SCOPED_TRACE("name \"" + name + "\"");
        EXPECT_EQ(daemon_control_find(name.c_str()), walk_name(name.c_str()));
    }
    for (int32_t id : ids) {
        SCOPED_TRACE("id " + std::to_string(id));
        EXPECT_EQ(daemon_control_find_ext_number(id), walk_ext_id(id));
    }
}

// Names shared between tags and aliases, derived aliases equal to later tags,
// names of every length from 1 to 24 bytes, identifiers shared and missing; a
// full table of 255 records with entries past it.
std::string shared_names_table() {
    std::string body;
    body += named("alpha", "<ui-name>beta</ui-name><external-id>5</external-id>");
    body += named("beta", "<ui-name>gamma</ui-name><external-id>5</external-id>");
    body += named("gamma", "<ui-name>alpha</ui-name>");
    body += named("delta", "<ui-name>delta</ui-name><external-id>7</external-id>");
    body += named("alpha", "<ui-name>epsilon</ui-name><external-id>7</external-id>");
    body += named("epsd");  // derived alias eps-process
    body += named("eps-process", "<ui-name>epsd</ui-name><external-id>-3</external-id>");
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (size_t n = 1; n <= 24; ++n)
        body += named(letters.substr(0, n), "<ui-name>" + letters.substr(26 - n) + "</ui-name>");
    for (int i = 0; i < 240; ++i) {
        const std::string tag = "fill" + std::to_string(i) + "d";
        // Every third takes the tag of the one before as its alias.
        const std::string alias = i % 3 == 2 ? "fill" + std::to_string(i - 1) + "d" : tag + "-ui";
        body += named(tag, "<ui-name>" + alias + "</ui-name><external-id>" +
                               std::to_string(100 + i / 2) + "</external-id>");
    }
    return body;
}

}  // namespace

TEST(NameIndex, AnswersAsTheWalkForEveryNameOfATableWithSharedNames) {
    vorex::test::TempTree tree;
    vorex::test::load_one_file(tree, shared_names_table());
    ASSERT_EQ(dct_count, DCT_MAX_DAEMONS);
    expect_walk_answers(names_around_table(), ids_around_table());
    EXPECT_EQ(daemon_control_find("beta"), dct_table[0]);   // alias of 0 before tag of 1
    EXPECT_EQ(daemon_control_find("alpha"), dct_table[0]);  // tag of 0 before alias of 2
    EXPECT_EQ(daemon_control_find("epsd"), dct_table[5]);   // tag of 5 before alias of 6
    EXPECT_EQ(daemon_control_find_ext_number(7), dct_table[3]);
}

TEST(NameIndex, ACallersWriteOfTheTableOrItsCountIsHonoured) {
    vorex::test::TempTree tree;
    std::string body;
    for (int i = 0; i < 8; ++i)
        body += named("d" + std::to_string(i) + "d",
                      "<external-id>" + std::to_string(10 + i) + "</external-id>");
    vorex::test::load_one_file(tree, body);
    ASSERT_EQ(dct_count, 8);
    const std::set<std::string> names = [] {
        std::set<std::string> n = names_around_table();
        n.insert({"newcomer", "d7d", "d0d"});
        return n;
    }();
    const std::set<int32_t> ids = [] {
        std::set<int32_t> i = ids_around_table();
        i.insert(999);
        return i;
    }();
    dct_t *newcomer = vorex::test::make_record({.tag = "newcomer", .alias = "d5d", .ext_id = 999});
    dct_t *early_last = vorex::test::make_record({.tag = "d7d", .ext_id = 17});
    dct_t *same_names =
        vorex::test::make_record({.tag = "d3d", .alias = "d3-process", .ext_id = 13});
    struct Case {
        const char *what;
        std::function<void()> write;
    };
    // clang-format off
    const Case cases[] = {
        {"slot 0 takes the last record's names",  [&] { dct_table[0] = early_last; }},
        {"a middle slot takes a new name",        [&] { dct_table[4] = newcomer; }},
        {"the last slot emptied",                 [&] { dct_table[7] = nullptr; }},
        {"a record at another address",           [&] { dct_table[3] = same_names; }},
        {"two slots exchanged",                   [&] { std::swap(dct_table[1], dct_table[6]); }},
        {"the count one short",                   [&] { dct_count = 7; }},
        {"the count one more",                    [&] { dct_table[8] = newcomer; dct_count = 9; }},
        {"a count past the table",                [&] { dct_count = DCT_TABLE_SIZE + 40; }},
        {"a negative count",                      [&] { dct_count = -5; }},
    };
    // clang-format on
    dct_t *loaded[DCT_TABLE_SIZE];
    std::copy(dct_table, dct_table + DCT_TABLE_SIZE, loaded);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        expect_walk_answers(names, ids);
        std::copy(loaded, loaded + DCT_TABLE_SIZE, dct_table);
        dct_count = 8;
        expect_walk_answers(names, ids);  // the table as loaded: the index serves again
    }
    for (dct_t *d : {newcomer, early_last, same_names}) vorex::test::free_record(d);
}

// One name and one identifier carried twice, at every pair of places among
// the tags and aliases of four records: the first place in walk order wins.
TEST(NameIndex, TheFirstPlaceInWalkOrderWinsForEveryPairOfPlaces) {
    constexpr int kRecords = 4;
    struct Place {
        int slot;
        bool alias;
    };
    std::vector<Place> places;
    for (int slot = 0; slot < kRecords; ++slot)
        places.insert(places.end(), {{slot, false}, {slot, true}});
    for (size_t a = 0; a < places.size(); ++a) {
        for (size_t b = a + 1; b < places.size(); ++b) {
            const Place first = places[a], second = places[b];
            SCOPED_TRACE("slot " + std::to_string(first.slot) + (first.alias ? " alias" : " tag") +
                         ", slot " + std::to_string(second.slot) +
                         (second.alias ? " alias" : " tag"));
            vorex::test::in_child([&] {
                std::string body;
                for (int slot = 0; slot < kRecords; ++slot) {
                    auto text = [&](bool alias, const std::string &own) {
                        const bool shared = (first.slot == slot && first.alias == alias) ||
                                            (second.slot == slot && second.alias == alias);
                        return shared ? std::string("shared") : own;
                    };
                    const bool carries = first.slot == slot || second.slot == slot;
                    body += vorex::test::entry(
                        "<name>" + text(false, "r" + std::to_string(slot) + "d") +
                        "</name><ui-name>" + text(true, "r" + std::to_string(slot) + "-ui") +
                        "</ui-name><external-id>" + (carries ? "77" : std::to_string(slot + 1)) +
                        "</external-id>");
                }
                vorex::test::TempTree tree;
                vorex::test::load_one_file(tree, body);
                ASSERT_EQ(dct_count, kRecords);
                EXPECT_EQ(daemon_control_find("shared"), dct_table[first.slot]);
                EXPECT_EQ(daemon_control_find_ext_number(77), dct_table[first.slot]);
                expect_walk_answers(names_around_table(), ids_around_table());
            });
        }
    }
}
