// The tree through the checker: for dctl check, and for the table commands,
// which name after their output what the library lost of the tree.
#pragma once

#include <string>
#include <vector>

#include "check_rules.h"
#include "context.h"
#include "vorex/daemon_control.h"

namespace dctl {

// Every path in the loaders' order: the files checked, the others reported.
void check_tree(Checker &checker, const std::vector<TreePath> &paths);

// One line per file that the library cuts, cannot read or whose daemon tag
// clashes; for a shown daemon defined more than once, the definition the
// library keeps. Empty for a sound tree.
std::vector<std::string> tree_damage(const Context &ctx, const dct_t *shown);

}  // namespace dctl
