// The tree read through the checker, with the place of every definition: for
// dctl check, and for the table commands that say where a daemon is defined.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checker/checker.h"
#include "checker/daemon_rules.h"
#include "cli/context.h"
#include "tree/definition_tree.h"
#include "vorex/daemon_control.h"

namespace dctl {

// Every path in the loaders' order: the files checked, the others reported.
// texts, when given, holds for each path a text to check in place of the file
// (an editor's unsaved one), or null for the file.
void check_tree(Checker &checker, const std::vector<TreePath> &paths,
                std::span<const std::string *const> texts = {});

// The tree read with positions, in the loaders' own order.
struct TreeReading {
    std::vector<TreePath> paths;
    Checker checker{false};
};
std::unique_ptr<TreeReading> read_tree(const Context &ctx);

// The definitions whose tag is name, in load order, admitted or not; no output.
std::vector<DaemonDefinition> definitions_of(const TreeReading &tree, std::string_view name);

// Of the definitions admitted on model, the one the library keeps for record d.
const DaemonDefinition *kept_definition(const std::vector<DaemonDefinition> &defs, uint32_t model,
                                        const dct_t *d);

}  // namespace dctl
