// Install prefix, chassis state and logging controls of the stand-ins.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vorex/platform/chassis.h"
#include "vorex/platform/log.h"
#include "vorex/platform/path.h"

namespace {

// The prefix is shared by the process and this test expects the default at its start, so both
// Prefix tests end by setting null.
TEST(Prefix, DefaultsToRootKeepsACopyAndRestores) {
    EXPECT_STREQ(path_kestova_prefix(), "/");
    std::string prefix = "/tmp/sysroot";
    path_set_kestova_prefix(prefix.c_str());
    // Overwrites the caller's buffer in place, which would change the answer if only the pointer
    // had been kept.
    prefix.assign(prefix.size(), '#');
    EXPECT_STREQ(path_kestova_prefix(), "/tmp/sysroot");
    EXPECT_STREQ(path_kestova_prefix(), "/tmp/sysroot") << "asking again changes nothing";
    path_set_kestova_prefix("/other/");
    EXPECT_STREQ(path_kestova_prefix(), "/other/") << "stored as given";
    // Empty text and null both bring back "/".
    path_set_kestova_prefix("");
    EXPECT_STREQ(path_kestova_prefix(), "/");
    path_set_kestova_prefix("/again");
    path_set_kestova_prefix(nullptr);
    EXPECT_STREQ(path_kestova_prefix(), "/");
}

TEST(Prefix, SettingItsOwnTextIsSafe) {
    path_set_kestova_prefix("/self");
    // The argument points into the storage being replaced: freeing or clearing that before the
    // copy is made would lose the text.
    path_set_kestova_prefix(path_kestova_prefix());
    EXPECT_STREQ(path_kestova_prefix(), "/self");
    path_set_kestova_prefix(nullptr);
}

// Each query answers exactly its own field.
TEST(Chassis, EveryQueryAnswersItsField) {
    using Query = int32_t (*)();
    // Pairs a query with the one field it must report; the name labels failures.
    struct Case {
        const char *name;
        Query query;
        int32_t chassis_state_t::*field;
    };
    // clang-format off
#define VOREX_QUERY(query, field) {#query, query, &chassis_state_t::field}
    // One row for each of the nine fields. The size check below stops the build when a field is
    // added, so that this table gets its row too.
    const Case kCases[] = {
        VOREX_QUERY(nmchassis_get_protocol_group,    get_protocol_group),
        VOREX_QUERY(nmchassis_is_re_protocol_master, is_re_protocol_master),
        VOREX_QUERY(nmchassis_is_re_protocol_backup, is_re_protocol_backup),
        VOREX_QUERY(nmchassis_is_re_protocol_blank,  is_re_protocol_blank),
        VOREX_QUERY(nmchassis_is_lcc,                is_lcc),
        VOREX_QUERY(mcontrol_is_global_chassis,      is_global_chassis),
        VOREX_QUERY(mcontrol_re_is_master,           re_is_master),
        VOREX_QUERY(mcontrol_re_is_backup,           re_is_backup),
        VOREX_QUERY(mcontrol_is_fpc,                 is_fpc),
    };
#undef VOREX_QUERY
    // clang-format on
    static_assert(sizeof(chassis_state_t) == 9 * sizeof(int32_t));
    for (const Case &c : kCases) EXPECT_EQ(c.query(), 0) << c.name << " answers 0 until set";
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        // Queries return the stored number, not just true or false: 5 must not become 1, and 0x100
        // would turn into 0 if cut to a byte.
        for (int32_t value : {1, 5, 0x100, -1}) {
            chassis_state_t st{};
            st.*c.field = value;
            chassis_state_set(&st);
            // Only one field is set in each round, so a query that reads a neighbour's field fails
            // here.
            for (const Case &other : kCases)
                EXPECT_EQ(other.query(), &other == &c ? value : 0) << other.name;
        }
    }
    // Values go in by order of declaration, and re_is_master gets 7.
    chassis_state_t all{5, 1, 2, 3, 4, 6, 7, 8, 9};
    chassis_state_set(&all);
    all.re_is_master = 100;  // the stand-in holds a copy
    EXPECT_EQ(mcontrol_re_is_master(), 7);
    chassis_state_set(nullptr);
    for (const Case &c : kCases) EXPECT_EQ(c.query(), 0) << c.name << " after reset";
}

// The sink is a plain function without a context argument, so it needs a global to record into.
// Each logging test clears it first.
std::vector<std::pair<int32_t, std::string>> g_logged;
void record_sink(int32_t level, const char *message) { g_logged.emplace_back(level, message); }

TEST(Logging, SinkGetsFormattedMessageWithoutLineEnd) {
    g_logged.clear();
    // The sink stays set for the process until null brings back the default, as at the end of this
    // test.
    logging_set_sink(record_sink);
    logging(0, "%s:%s:%d: insist '%s' failed", "dct_parse_dentries", "dc_init_passthru", 42,
            "x != NULL");
    logging(3, "plain\n");
    logging(1, "%s", "");
    // With the "!" the message is 3001 characters long, and a cut at the end would lose that last
    // sign.
    std::string big(3000, 'L');
    logging(2, "%s!", big.c_str());
    logging(0, nullptr);  // nothing to say
    // Five calls give four entries: the null format is dropped, while an empty message is still
    // delivered.
    ASSERT_EQ(g_logged.size(), 4u);
    EXPECT_EQ(g_logged[0],
              (std::pair<int32_t, std::string>{
                  0, "dct_parse_dentries:dc_init_passthru:42: insist 'x != NULL' failed"}));
    EXPECT_EQ(g_logged[1], (std::pair<int32_t, std::string>{3, "plain"}));
    EXPECT_EQ(g_logged[2], (std::pair<int32_t, std::string>{1, ""}));
    EXPECT_EQ(g_logged[3], (std::pair<int32_t, std::string>{2, big + "!"}))
        << "long messages stay whole";
    logging_set_sink(nullptr);
}

TEST(Logging, DefaultSinkWritesToStandardError) {
    // Sets a sink and takes it away again, so that the empty g_logged below proves the default is
    // back.
    logging_set_sink(record_sink);
    logging_set_sink(nullptr);
    g_logged.clear();
    ::testing::internal::CaptureStderr();
    logging(0, "insist '%s' failed", "a");
    std::string err = ::testing::internal::GetCapturedStderr();
    // The default sink adds "vorex: " and the line end itself; the level does not appear.
    EXPECT_EQ(err, "vorex: insist 'a' failed\n");
    EXPECT_TRUE(g_logged.empty());
}

}  // namespace
