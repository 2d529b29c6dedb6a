// A daemon of the table by any name a user may give it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/context.h"
#include "tree/tree_reading.h"
#include "vorex/daemon_control.h"

namespace dctl {

// A daemon of the table by tag, alias, index, external id name or reserved constant.
const dct_t *find_daemon_by_name(const std::string &word);
// Every daemon name of the table and of the tree's definitions, for a did-you-mean.
std::vector<std::string> daemon_names(const TreeReading &tree);

// What show and cat start from: the table loaded, the daemon that word names
// (null when the table has none), the tree read with positions, and what the
// library lost of it in ctx.damage.
struct DaemonLookup {
    const dct_t *daemon = nullptr;
    std::unique_ptr<TreeReading> tree;
};
DaemonLookup look_up_daemon(Context &ctx, const std::string &word);

// Fails with "no daemon 'word'" and the nearest name of the table and the tree.
[[noreturn]] void no_such_daemon(const std::string &word, const TreeReading &tree);

}  // namespace dctl
