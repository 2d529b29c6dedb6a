// The settings a command runs under, applied to the library and the platform
// before anything loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "vorex/platform/chassis.h"
#include "writers/report.h"

namespace dctl {

struct Context {
    Options options;
    std::string root;         // install prefix in force
    uint32_t model = 0;       // running product
    chassis_state_t state{};  // what the state queries answer
    // Printed on standard error after the output, unless --quiet: what the
    // library lost of the tree that the tables come from.
    std::vector<std::string> damage;
};

// Resolves and applies --root, --dir, --model and --state; usage errors throw.
Context make_context(const Options &options);

// root, model and product name, for the reports of the tables.
void add_context_block(Report &report, const Context &ctx);

// The product's name, or its number when the product table does not know it.
std::string product_name(uint32_t id);

}  // namespace dctl
