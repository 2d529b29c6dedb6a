// The settings a command runs under, applied to the library and the platform
// before anything loads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
    // Printed on standard error after the output, unless --quiet: what the
    // library lost of the tree that the tables come from.
    std::vector<std::string> damage;
};

// Resolves and applies --root, --dir, --model and --state; usage errors throw.
Context make_context(const Options &options);

// One path of the tree as the loaders meet it, with what keeps them from
// reading it (empty when it is a file they read).
struct TreePath {
    std::string path;
    std::string problem;
    bool note = false;  // a definition directory that is not there: nothing lost
};

// The tree in the order the loaders read it (the other files of each directory
// as the directory lists them). A missing root: Failure with the usage status.
std::vector<TreePath> definition_tree(const Context &ctx);

// Why the loaders cannot read path as a definition file; empty when they can.
std::string unreadable_because(const std::string &path);

// The paths of a tree that the loaders read from a directory as it stands.
std::vector<TreePath> directory_tree(const std::string &dir);

// root, model and product name, for the reports of the tables.
void add_context_block(Report &report, const Context &ctx);

// A product by number or name, for option (a usage error names it when there is none).
uint32_t product_id(const std::string &text, std::string_view option);

// The product's name, or its number when the product table does not know it.
std::string product_name(uint32_t id);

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
