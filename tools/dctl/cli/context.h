// The settings a command runs under, applied to the library and the platform
// before anything loads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checker/diagnostics.h"
#include "cli/options.h"
#include "vorex/platform/chassis.h"
#include "writers/report.h"

namespace dctl {

// One thing the library lost of the tree: where (no file: the table's as a
// whole), and what.
struct DamageLine {
    Place place;
    std::string message;
};
std::string damage_text(const DamageLine &d);  // "file:line:column: message"

struct Context {
    Options options;
    std::string root;         // install prefix in force
    uint32_t model = 0;       // running product
    chassis_state_t state{};  // what the state queries answer
    // Printed on standard error after the output, unless --quiet, and carried
    // in the JSON: what the library lost of the tree that the tables come from.
    std::vector<DamageLine> damage;
};

// Resolves and applies --root, --dir, --model and --state; usage errors throw.
Context make_context(const Options &options);

// root, model and product name, for the reports of the tables.
void add_context_block(Report &report, const Context &ctx);

// A product by number or name, for option (a usage error names it when there is none).
uint32_t product_id(const std::string &text, std::string_view option);

// The product's name, or its number when the product table does not know it.
std::string product_name(uint32_t id);

}  // namespace dctl
