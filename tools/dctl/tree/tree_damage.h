// What the library lost of the tree, named by the table commands after their
// output.
#pragma once

#include <string>
#include <vector>

#include "cli/context.h"
#include "tree/tree_reading.h"
#include "vorex/daemon_control.h"

namespace dctl {

// One line per file that the library cuts, cannot read or whose daemon tag
// clashes; for a shown daemon defined more than once, the definition the
// library keeps. Empty for a sound tree.
std::vector<std::string> tree_damage(const Context &ctx, const TreeReading &tree,
                                     const dct_t *shown);
std::vector<std::string> tree_damage(const Context &ctx, const dct_t *shown);

}  // namespace dctl
