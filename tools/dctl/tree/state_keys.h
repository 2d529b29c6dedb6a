// --state: the answers of the chassis and mastership queries, one key per field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vorex/platform/chassis.h"
#include "writers/report.h"

namespace dctl {

// --state text into the answers of the state queries; usage errors throw.
chassis_state_t parse_state(const std::string &text);
std::string state_keys_help();
std::vector<std::string> state_keys();
// A state query of the run policy, by the --state key that sets its answer.
using StateQuery = int32_t (*)();
std::string_view state_key_of(StateQuery query);
int32_t state_value_of(const chassis_state_t &state, StateQuery query);
// The state as a block of its keys, each with its number.
void add_state_block(Report &report, const chassis_state_t &state);

}  // namespace dctl
