// Which chassis and mastership queries the run policy asks, and in what order.
#include <gtest/gtest.h>

#include <string>

#include "queries/records.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/chassis.h"

// Cases name only the fields they set; the rest start at zero on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using vorex::test::HandRecord;

namespace {

// The canned chassis state behind the replaced queries below. A test fills it, calls
// dct_allow_peer_daemon, then compares the result and the trace. Both variables outlive a single
// test, so each test sets or clears what it relies on first.
chassis_state_t answers;
std::string trace;

// Notes the name, then hands the answer back unchanged in full width, so a value such as 0x100
// reaches the library uncut. The space goes in only between names, which lets a trace compare
// equal to a literal like "group pmaster".
int32_t ask(const char *name, int32_t answer) {
    if (!trace.empty()) trace += ' ';
    trace += name;
    return answer;
}

}  // namespace

// These replace the platform's queries for the library as well.
extern "C" {
int32_t nmchassis_get_protocol_group(void) { return ask("group", answers.get_protocol_group); }
int32_t nmchassis_is_re_protocol_master(void) {
    return ask("pmaster", answers.is_re_protocol_master);
}
int32_t nmchassis_is_re_protocol_backup(void) {
    return ask("pbackup", answers.is_re_protocol_backup);
}
int32_t nmchassis_is_re_protocol_blank(void) { return ask("blank", answers.is_re_protocol_blank); }
int32_t nmchassis_is_lcc(void) { return ask("lcc", answers.is_lcc); }
int32_t mcontrol_is_global_chassis(void) { return ask("global", answers.is_global_chassis); }
int32_t mcontrol_re_is_master(void) { return ask("master", answers.re_is_master); }
int32_t mcontrol_re_is_backup(void) { return ask("backup", answers.re_is_backup); }
int32_t mcontrol_is_fpc(void) { return ask("fpc", answers.is_fpc); }
}

namespace {

constexpr uint32_t PM = DCT_F_MODE_PROTOCOL_MASTER, PB = DCT_F_MODE_PROTOCOL_BACKUP,
                   LM = DCT_F_MODE_LINECARD_MASTER, LB = DCT_F_MODE_LINECARD_BACKUP,
                   CM = DCT_F_MODE_CHASSIS_MASTER, CB = DCT_F_MODE_CHASSIS_BACKUP,
                   AM = DCT_F_MODE_ALL_MASTER, FPC = DCT_F_MODE_CHASSIS_FPC;

// One call of the policy: the flags go into the record, the state becomes the answers, and both
// the result and the list of queries must match.
struct Case {
    const char *what;
    uint32_t flags;
    chassis_state_t state;
    // The result carries the role's own value, not just 0 or 1: a master answer of 2 gives 2. An
    // answer of 0x100 counts as 0, which is what remains of it in eight bits.
    uint8_t want;
    // The full order with repeats, so a query that is added, dropped or moved fails the row even
    // when the result stays the same.
    const char *asked;
};

// clang-format off
const Case kCases[] = {
    {"unmoded, group 5",          0,   {.get_protocol_group = 5, .re_is_master = 1},    1, "group"},
    {"unmoded, group 0",          0,   {.is_global_chassis = 1},                        1, "group"},
    {"5: PM 2",                   PM,  {.get_protocol_group = 5, .is_re_protocol_master = 2}, 2, "group pmaster"},
    {"5: PM 0x100 falls through", PM,  {.get_protocol_group = 5, .is_re_protocol_master = 0x100}, 0, "group pmaster"},
    {"0: PM, global master",      PM,  {.is_global_chassis = 1, .re_is_master = 1},     1, "group global master"},
    {"0: PM, not global",         PM,  {.re_is_master = 1},                             0, "group global"},
    {"0: PB, global backup",      PB,  {.is_global_chassis = 1, .re_is_backup = 1},     1, "group global backup"},
    {"5: LM, lcc fails",          LM,  {.get_protocol_group = 5, .re_is_master = 1},    0, "group lcc"},
    {"5: LM, lcc master",         LM,  {.get_protocol_group = 5, .is_lcc = 1, .re_is_master = 1}, 1, "group lcc master"},
    {"5: LB, blank backup",       LB,  {.get_protocol_group = 5, .is_re_protocol_blank = 1, .re_is_backup = 1}, 1, "group blank backup"},
    {"0: LM on a global master",  LM,  {.is_global_chassis = 1, .re_is_master = 1},     0, "group global"},
    {"0: LB, backup",             LB,  {.re_is_backup = 1},                             1, "group global backup"},
    {"CB+AM on a master",         CB | AM, {.re_is_master = 3},                         3, "group backup master"},
    {"FPC, none",                 FPC, {.get_protocol_group = 5},                       0, "group fpc"},
    {"every flag, group 5",       DCT_F_MODE_MASK, {.get_protocol_group = 5},           0,
     "group pmaster pbackup lcc blank master backup master backup fpc"},
    // outside group 5 each row asks again: the global test four times
    {"every flag, group 0",       DCT_F_MODE_MASK, {},                                  0,
     "group global global global master global backup master backup master backup fpc"},
    {"every flag, global, no role", DCT_F_MODE_MASK, {.is_global_chassis = 1},          0,
     "group global master global backup global global master backup master backup fpc"},
    {"PM+CM, group 0, master 0x100", PM | CM, {.is_global_chassis = 0, .re_is_master = 0x100}, 0,
     "group global master"},
};
// clang-format on

}  // namespace

// The traces show where a row of the policy gives up. With CB and AM and a master answer of 3, CB
// asks "backup" and gets 0, then AM asks "master" and its 3 ends the search, so neither a second
// "backup" nor "fpc" appears.
TEST(RunPolicyTrace, QueriesAskedInOrderAndAnewPerRow) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        HandRecord d({.tag = "d", .flags = c.flags});
        // Replaces the whole state, so no answer of the previous case leaks into this one.
        answers = c.state;
        // Cleared last before the call, so the trace holds only what this one call asked.
        trace.clear();
        // Both sides become int so that a failure prints plain numbers; an eight-bit value would
        // be shown as a character.
        EXPECT_EQ(int(dct_allow_peer_daemon(d.get())), int(c.want));
        EXPECT_EQ(trace, c.asked);
    }
}

// Two calls on the same record must each ask "group" and "master". A result or group number cached
// between calls would shorten the trace.
TEST(RunPolicyTrace, EveryCallAsksAgain) {
    HandRecord d({.tag = "d", .flags = CM});
    answers = {.re_is_master = 1};
    trace.clear();
    EXPECT_EQ(dct_allow_peer_daemon(d.get()), 1);
    EXPECT_EQ(dct_allow_peer_daemon(d.get()), 1);
    EXPECT_EQ(trace, "group master group master");
}

// The null check has to come before the group query, which otherwise opens each trace; the empty
// trace proves that order.
TEST(RunPolicyTrace, NoRecordAsksNothing) {
    trace.clear();
    EXPECT_EQ(dct_allow_peer_daemon(nullptr), 0);
    EXPECT_EQ(trace, "");
}
