// The run-policy reasons against the library's own answer, for every mode flag
// alone and in pairs, over a sweep of states: the answer is the library's,
// the keys read are the state's, and meeting the needs of any row that is
// named as unmet lets the daemon run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tree/record_words.h"
#include "tree/run_policy_reason.h"
#include "tree/state_keys.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/chassis.h"

namespace {

// A state by its --state keys, made by the option's own parser.
using State = std::map<std::string, int32_t>;

chassis_state_t state_of(const State &keys) {
    std::string text;
    for (const auto &[key, value] : keys)
        text += (text.empty() ? "" : ",") + key + "=" + std::to_string(value);
    return text.empty() ? chassis_state_t{} : dctl::parse_state(text);
}

// A value that meets a need: "group=5", "group!=5", "re-master!=0", "lcc=0", "fpc&0xff!=0".
void meet(State &st, const std::string &need) {
    const size_t op = need.find_first_of("!=&");
    const std::string rest = need.substr(op);
    st[need.substr(0, op)] = rest == "=5" ? 5 : rest == "!=5" ? 0 : rest == "=0" ? 0 : 1;
}

std::vector<uint32_t> mode_flags() {
    std::vector<uint32_t> bits;
    for (const dctl::FlagName &f : dctl::flag_names())
        if (f.bit & DCT_F_MODE_MASK) bits.push_back(f.bit);
    return bits;
}

}  // namespace

TEST(PolicyReason, AgreesWithTheLibraryAndItsNeedsLetTheDaemonRun) {
    const std::vector<uint32_t> bits = mode_flags();
    ASSERT_EQ(bits.size(), 9u);
    std::vector<uint32_t> flag_sets = {0};
    for (uint32_t a : bits) {
        flag_sets.push_back(a);
        for (uint32_t b : bits)
            if (b > a) flag_sets.push_back(a | b);
    }
    const std::vector<std::string> keys = dctl::state_keys();
    const int32_t values[] = {0, 1, 5, 0x100};
    size_t unmet_rows = 0;  // so that the sweep cannot pass by naming none
    for (uint32_t flags : flag_sets) {
        dct_t d{};
        d.dc_flags = flags;
        // Each key at each value, the others 0, and all at once at each value.
        std::vector<State> states;
        for (const std::string &key : keys)
            for (int32_t v : values) states.push_back({{key, v}});
        for (int32_t v : values) {
            State all;
            for (const std::string &key : keys) all[key] = v;
            states.push_back(all);
        }
        for (const State &keys_set : states) {
            const chassis_state_t st = state_of(keys_set);
            SCOPED_TRACE("flags " + std::to_string(flags) + ", " + keys_set.begin()->first + "=" +
                         std::to_string(keys_set.begin()->second));
            chassis_state_set(&st);
            const dctl::PolicyReason r = dctl::policy_reason(&d, st);
            EXPECT_EQ(r.answer, dct_allow_peer_daemon(&d));
            ASSERT_FALSE(r.read.empty());
            EXPECT_EQ(r.read.front().first, "group") << "the group is asked first";
            for (const auto &[key, value] : r.read) {
                auto at = keys_set.find(key);
                EXPECT_EQ(value, at == keys_set.end() ? 0 : at->second) << key;
            }
            if (r.answer != 0) {
                EXPECT_TRUE(r.unmet.empty());
                continue;
            }
            unmet_rows += r.unmet.size();
            for (const dctl::UnmetRow &u : r.unmet) {
                SCOPED_TRACE("row " + std::to_string(u.row));
                State fixed = keys_set;
                for (const std::string &need : u.needs) meet(fixed, need);
                const chassis_state_t fixed_state = state_of(fixed);
                chassis_state_set(&fixed_state);
                EXPECT_NE(dct_allow_peer_daemon(&d), 0) << "its needs met, the row lets it run";
            }
        }
    }
    EXPECT_GT(unmet_rows, 100u);
}
