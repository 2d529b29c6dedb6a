// The run policy against chassis states set through the stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "queries/records.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/chassis.h"

// Cases name only the fields they set; the rest start at zero on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using vorex::test::HandRecord;

namespace {

// Checks the byte dct_allow_peer_daemon returns for a record's mode flags under a given chassis
// state. The table kCases pairs flags and state with the wanted answer; the first test walks it,
// puts a protocol group into a copy of each state, installs the copy with chassis_state_set and
// then asks. The other tests check that a changed state changes the answer and that a null record
// gives 0. The installed state is shared by all tests, so a test that sets one ends by setting
// null.
constexpr uint32_t PM = DCT_F_MODE_PROTOCOL_MASTER, PB = DCT_F_MODE_PROTOCOL_BACKUP,
                   LM = DCT_F_MODE_LINECARD_MASTER, LB = DCT_F_MODE_LINECARD_BACKUP,
                   CM = DCT_F_MODE_CHASSIS_MASTER, CB = DCT_F_MODE_CHASSIS_BACKUP,
                   AM = DCT_F_MODE_ALL_MASTER, AB = DCT_F_MODE_ALL_BACKUP,
                   FPC = DCT_F_MODE_CHASSIS_FPC;

// A marker for the table and not a group to be tested: the test replaces it with a list of real
// groups.
constexpr int32_t kBoth = -1;  // the case holds in group 5 and outside it

// One row of the table. Flags are tried in a fixed order, and one that gives 0 hands on to the
// next. With CM | AB, re_is_master 0x100 and re_is_backup 4, CM yields the low byte of 0x100,
// which is 0, so AB decides and the answer is 4. With PM | CM in group 5, is_re_protocol_master 2
// answers first and re_is_master 5 is not used.
struct Case {
    // Goes into the failure trace together with the group, so it should tell the row apart from
    // its neighbours.
    const char *what;
    // The group decides which chassis fields PM, PB, LM and LB look at. In group 5, PM reads
    // is_re_protocol_master; elsewhere it needs is_global_chassis and re_is_master together. The
    // row for group 4 sets just those two and wants 1, where the rule of group 5 would give 0.
    int32_t group;  // 5, another group, or kBoth
    // Without a mode flag the answer is 1 whatever the state holds, even when other flags are set.
    // With every mode flag and an empty state it is 0, as no flag finds its condition met.
    uint32_t flags;
    // A protocol group written here has no effect, because the test overwrites that field; use the
    // group member instead.
    chassis_state_t state;
    // Some answers are the low byte of a state word: 0x1ff gives 0xff, -1 gives 0xff and 0x100
    // gives 0. Others are a plain yes or no on whole words: LM in group 5 with is_lcc and
    // re_is_master both 0x100 gives 1. So PM | LM in group 0 on a master that is not global, with
    // re_is_master 9, gives 1 and not 9.
    uint8_t want;
};

// clang-format off
const Case kCases[] = {
    // row 1: no mode flag
    {"unmoded, nothing set",          kBoth, 0,                    {},                                                  1},
    {"unmoded, other flags",          kBoth, DCT_F_OPTIONAL | DCT_F_ROLE_DRE | DCT_F_NOPIDFILE, {},                     1},
    {"unmoded, everything set",       kBoth, 0, {.is_re_protocol_master = 1, .is_re_protocol_backup = 1, .is_re_protocol_blank = 1, .is_lcc = 1, .is_global_chassis = 1, .re_is_master = 1, .re_is_backup = 1, .is_fpc = 1}, 1},

    // rows 2-5: protocol group 5
    {"5: PM, master 1",               5, PM, {.is_re_protocol_master = 1},                                              1},
    {"5: PM, master 2",               5, PM, {.is_re_protocol_master = 2},                                              2},
    {"5: PM, master 0x100",           5, PM, {.is_re_protocol_master = 0x100},                                          0},
    {"5: PM, master 0x1ff",           5, PM, {.is_re_protocol_master = 0x1ff},                                          0xff},
    {"5: PM, master -1",              5, PM, {.is_re_protocol_master = -1},                                             0xff},
    {"5: PM, not master",             5, PM, {},                                                                        0},
    {"5: PM, global master ignored",  5, PM, {.is_global_chassis = 1, .re_is_master = 1},                               0},
    {"5: PB, backup 2",               5, PB, {.is_re_protocol_backup = 2},                                              2},
    {"5: PB, backup 0x100",           5, PB, {.is_re_protocol_backup = 0x100},                                          0},
    {"5: PB, protocol master only",   5, PB, {.is_re_protocol_master = 1},                                              0},
    {"5: PB, global backup ignored",  5, PB, {.is_global_chassis = 1, .re_is_backup = 1},                               0},
    {"5: LM, lcc master",             5, LM, {.is_lcc = 1, .re_is_master = 1},                                          1},
    {"5: LM, whole words",            5, LM, {.is_lcc = 0x100, .re_is_master = 0x100},                                  1},
    {"5: LM, lcc only",               5, LM, {.is_lcc = 1},                                                             0},
    {"5: LM, master only",            5, LM, {.re_is_master = 1},                                                       0},
    {"5: LM, no global test",         5, LM, {.is_global_chassis = 1, .re_is_master = 1},                               0},
    {"5: LB, blank backup",           5, LB, {.is_re_protocol_blank = 1, .re_is_backup = 1},                            1},
    {"5: LB, whole words",            5, LB, {.is_re_protocol_blank = 0x100, .re_is_backup = 0x200},                    1},
    {"5: LB, blank only",             5, LB, {.is_re_protocol_blank = 1},                                               0},
    {"5: LB, backup only",            5, LB, {.re_is_backup = 1},                                                       0},

    // rows 6-9: any other protocol group
    {"0: PM, global master",          0, PM, {.is_global_chassis = 1, .re_is_master = 1},                               1},
    {"4: PM, whole words",            4, PM, {.is_global_chassis = 0x100, .re_is_master = 0x100},                       1},
    {"0: PM, master, not global",     0, PM, {.re_is_master = 1},                                                       0},
    {"0: PM, global, not master",     0, PM, {.is_global_chassis = 1},                                                  0},
    {"6: PM, protocol master only",   6, PM, {.is_re_protocol_master = 2},                                              0},
    {"0: PB, global backup",          0, PB, {.is_global_chassis = 1, .re_is_backup = 1},                               1},
    {"0: PB, global backup 0x100",    0, PB, {.is_global_chassis = 1, .re_is_backup = 0x100},                           1},
    {"0: PB, backup, not global",     0, PB, {.re_is_backup = 1},                                                       0},
    {"0: PB, protocol backup only",   0, PB, {.is_re_protocol_backup = 1},                                              0},
    {"0: LM, master, not global",     0, LM, {.re_is_master = 1},                                                       1},
    {"0: LM, master 0x100",           0, LM, {.re_is_master = 0x100},                                                   1},
    {"0: LM, global master",          0, LM, {.is_global_chassis = 1, .re_is_master = 1},                               0},
    {"0: LM, global 0x100 master",    0, LM, {.is_global_chassis = 0x100, .re_is_master = 1},                           0},
    {"0: LM, lcc master",             0, LM, {.is_lcc = 1, .is_global_chassis = 1, .re_is_master = 1},                 0},
    {"0: LB, backup, not global",     0, LB, {.re_is_backup = 1},                                                       1},
    {"0: LB, global backup",          0, LB, {.is_global_chassis = 1, .re_is_backup = 1},                               0},
    {"0: LB, blank, not backup",      0, LB, {.is_re_protocol_blank = 1},                                               0},

    // rows 10-14, the same in every group
    {"CM, master 1",                  kBoth, CM, {.re_is_master = 1},                                                   1},
    {"CM, master 2",                  kBoth, CM, {.re_is_master = 2},                                                   2},
    {"CM, master 0x100",              kBoth, CM, {.re_is_master = 0x100},                                               0},
    {"CM, backup",                    kBoth, CM, {.re_is_backup = 1},                                                   0},
    {"CB, backup 2",                  kBoth, CB, {.re_is_backup = 2},                                                   2},
    {"CB, backup 0x100",              kBoth, CB, {.re_is_backup = 0x100},                                               0},
    {"CB, master",                    kBoth, CB, {.re_is_master = 1},                                                   0},
    {"AM, master 2",                  kBoth, AM, {.re_is_master = 2},                                                   2},
    {"AM, master 0x100",              kBoth, AM, {.re_is_master = 0x100},                                               0},
    {"AB, backup 2",                  kBoth, AB, {.re_is_backup = 2},                                                   2},
    {"AB, backup 0x100",              kBoth, AB, {.re_is_backup = 0x100},                                               0},
    {"FPC 1",                         kBoth, FPC, {.is_fpc = 1},                                                        1},
    {"FPC 2",                         kBoth, FPC, {.is_fpc = 2},                                                        2},
    {"FPC 0x100",                     kBoth, FPC, {.is_fpc = 0x100},                                                    0},
    {"FPC 0x1ab",                     kBoth, FPC, {.is_fpc = 0x1ab},                                                    0xab},
    {"FPC, no FPC",                   kBoth, FPC, {.re_is_master = 1, .re_is_backup = 1},                               0},

    // first deciding row wins; a failing row hands on
    {"CB+AM on a master",             kBoth, CB | AM, {.re_is_master = 3},                                              3},
    {"CM+AB master 0x100, backup 4",  kBoth, CM | AB, {.re_is_master = 0x100, .re_is_backup = 4},                       4},
    {"CM+FPC master 0x100",           kBoth, CM | FPC, {.re_is_master = 0x100, .is_fpc = 0x200},                        0},
    {"5: PM+CM, PM 0x100, master 7",  5, PM | CM, {.is_re_protocol_master = 0x100, .re_is_master = 7},                  7},
    {"5: LM+CM, no lcc, master 2",    5, LM | CM, {.re_is_master = 2},                                                  2},
    {"0: LM+CM, global, master 2",    0, LM | CM, {.is_global_chassis = 1, .re_is_master = 2},                          2},
    {"0: PM+LM, master, not global",  0, PM | LM, {.re_is_master = 9},                                                  1},
    {"5: PM 2 before CM 5",           5, PM | CM, {.is_re_protocol_master = 2, .re_is_master = 5},                      2},
    {"all flags, nothing set",        kBoth, DCT_F_MODE_MASK, {},                                                       0},
    {"all flags, FPC 6",              kBoth, DCT_F_MODE_MASK, {.is_fpc = 6},                                            6},
};
// clang-format on

}  // namespace

TEST(RunPolicy, EveryRowInBothProtocolGroupCases) {
    for (const Case &c : kCases) {
        std::vector<int32_t> groups;
        if (c.group == kBoth) {
            // A row marked kBoth must give the same answer for all five: 5 itself, 0, both
            // neighbours of 5, and a negative group.
            groups = {5, 0, 4, 6, -5};
        } else {
            groups = {c.group};
        }
        // One record serves all groups of a row, so between two calls only the chassis state
        // differs.
        HandRecord d({.tag = "d", .flags = c.flags});
        for (int32_t g : groups) {
            SCOPED_TRACE(std::string(c.what) + " / group " + std::to_string(g));
            // The table is const, so the group is written into a copy, which also keeps one pass
            // from changing the state of the next.
            chassis_state_t st = c.state;
            st.get_protocol_group = g;
            // Must come after the group is filled in and before the question, while st is still
            // alive.
            chassis_state_set(&st);
            // Both sides are compared as int, so that a failure prints numbers and not characters.
            EXPECT_EQ(int(dct_allow_peer_daemon(d.get())), int(c.want));
        }
    }
    // Without this the state of the last row would stay installed for whichever test runs next.
    chassis_state_set(nullptr);
}

TEST(RunPolicy, AskedAnewAtEveryCall) {
    // CM answers with the low byte of re_is_master, so each step below can be read straight from
    // the result.
    HandRecord d({.tag = "d", .flags = CM});
    chassis_state_t st = {.re_is_master = 1};
    chassis_state_set(&st);
    EXPECT_EQ(dct_allow_peer_daemon(d.get()), 1);
    // The same record is asked again after a change from 1 to 0; an answer remembered from the
    // first call would still be 1.
    st.re_is_master = 0;
    // Changing st alone is not relied on: the state is handed over again after each change.
    chassis_state_set(&st);
    EXPECT_EQ(dct_allow_peer_daemon(d.get()), 0);
    // A value other than 1 shows that the byte itself is passed on and not turned into a yes or
    // no. It also shows that an answer of 0 does not stick.
    st.re_is_master = 0x42;
    chassis_state_set(&st);
    EXPECT_EQ(dct_allow_peer_daemon(d.get()), 0x42);
    chassis_state_set(nullptr);
}

// A missing record differs from a record without mode flags, which may run and gives 1. No chassis
// state is set up for this call.
TEST(RunPolicy, NoRecordMayNotRun) { EXPECT_EQ(dct_allow_peer_daemon(nullptr), 0); }
