// Why the run policy answers as it does for a daemon in a state: the row that
// decided, the state it read, and for a daemon that may not run, what each row
// of its mode flags needs that the state does not give.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vorex/daemon_control.h"
#include "vorex/platform/chassis.h"
#include "writers/report.h"

namespace dctl {

// A row of the daemon's mode flags that did not let it run.
struct UnmetRow {
    size_t row = 0;                  // from 1
    std::string label;               // "mode-protocol-master, group 5"
    std::vector<std::string> needs;  // "group=5"
    std::vector<std::string> given;  // "group=0"
};

struct PolicyReason {
    uint8_t answer = 0;
    size_t row = 0;  // the deciding row, from 1
    std::string
        decided_by;  // "row 6 (mode-protocol-master, group not 5): global-chassis!=0, re-master!=0"
    std::vector<std::pair<std::string, int32_t>>
        read;                     // each key the evaluation asked, once, in order
    std::vector<UnmetRow> unmet;  // for a daemon that may not run
};

// Asks the library's own evaluation; state is what the state queries answer.
PolicyReason policy_reason(const dct_t *d, const chassis_state_t &state);

// The reason's fields in the run_policy block (its last), and the unmet rows as a table.
void add_policy_reason(Report &out, const PolicyReason &r);

// The read keys as words: "group=0", "global-chassis=0".
std::vector<std::string> read_words(const PolicyReason &r);

}  // namespace dctl
