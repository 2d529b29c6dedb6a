// The settings a command runs under, applied to the library and the platform
// before anything loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli_options.h"
#include "report.h"
#include "vorex/platform/chassis.h"

namespace dctl {

struct Context {
    Options options;
    std::string root;         // install prefix in force
    uint32_t model = 0;       // running product
    chassis_state_t state{};  // what the state queries answer
};

// Resolves and applies --root, --dir, --model and --state; usage errors throw.
Context make_context(const Options &options);

// The definition files of the tree, in the order the loaders read them (the
// other files of each directory as the directory lists them). A missing root, no readable
// definition directory, no definition file or an unreadable one: Failure.
std::vector<std::string> definition_files(const Context &ctx);

// root, model and product name, for the reports of the tables.
void add_context_block(Report &report, const Context &ctx);

// The product's name, or its number when the product table does not know it.
std::string product_name(uint32_t id);

// --state text into the answers of the state queries; usage errors throw.
chassis_state_t parse_state(const std::string &text);
std::vector<std::string> state_words(const chassis_state_t &state);
std::string state_keys_help();

}  // namespace dctl
