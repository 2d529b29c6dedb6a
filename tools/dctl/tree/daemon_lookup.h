// A daemon of the table by any name a user may give it.
#pragma once

#include <string>
#include <vector>

#include "tree/tree_reading.h"
#include "vorex/daemon_control.h"

namespace dctl {

// A daemon of the table by tag, alias, index, external id name or reserved constant.
const dct_t *find_daemon_by_name(const std::string &word);
// Every daemon name of the table and of the tree's definitions, for a did-you-mean.
std::vector<std::string> daemon_names(const TreeReading &tree);

}  // namespace dctl
