// The tree through the checker: for dctl check, and for the table commands,
// which name after their output what the library lost of the tree and where
// a daemon is defined.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check_rules.h"
#include "context.h"
#include "daemon_rules.h"
#include "vorex/daemon_control.h"

namespace dctl {

// Every path in the loaders' order: the files checked, the others reported.
void check_tree(Checker &checker, const std::vector<TreePath> &paths);

// The tree read with positions, in the loaders' own order.
struct TreeReading {
    std::vector<TreePath> paths;
    Checker checker{false};
};
std::unique_ptr<TreeReading> read_tree(const Context &ctx);

// The definitions whose tag is name, in load order, admitted or not; no output.
std::vector<DaemonDefinition> definitions_of(const TreeReading &tree, std::string_view name);

// Of the definitions admitted on model, the one the library keeps for record d.
const DaemonDefinition *kept_definition(const std::vector<DaemonDefinition> &defs,
                                        uint32_t model, const dct_t *d);

// A daemon of the table by tag, alias, index, external id name or reserved constant.
const dct_t *find_daemon_by_name(const std::string &word);
// Every daemon name of the table and of the tree's definitions, for a did-you-mean.
std::vector<std::string> daemon_names(const TreeReading &tree);

// One line per file that the library cuts, cannot read or whose daemon tag
// clashes; for a shown daemon defined more than once, the definition the
// library keeps. Empty for a sound tree.
std::vector<std::string> tree_damage(const Context &ctx, const TreeReading &tree,
                                     const dct_t *shown);
std::vector<std::string> tree_damage(const Context &ctx, const dct_t *shown);

}  // namespace dctl
