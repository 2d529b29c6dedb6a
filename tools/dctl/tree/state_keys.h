// --state: the answers of the chassis and mastership queries, one key per field.
#pragma once

#include <string>

#include "vorex/platform/chassis.h"
#include "writers/report.h"

namespace dctl {

// --state text into the answers of the state queries; usage errors throw.
chassis_state_t parse_state(const std::string &text);
std::string state_keys_help();
// The state as a block of its keys, each with its number.
void add_state_block(Report &report, const chassis_state_t &state);

}  // namespace dctl
