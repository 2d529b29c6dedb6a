// The definition tree as the loaders meet it: its paths in their order, and
// what keeps them from reading one.
#pragma once

#include <string>
#include <vector>

#include "cli/context.h"

namespace dctl {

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

// Whether the loaders find not one file to read among the paths.
bool finds_no_file(const std::vector<TreePath> &paths);

bool is_directory(const std::string &path);

// Why the loaders cannot read path as a definition file; empty when they can.
std::string unreadable_because(const std::string &path);

// The paths of a tree that the loaders read from a directory as it stands.
std::vector<TreePath> directory_tree(const std::string &dir);

}  // namespace dctl
