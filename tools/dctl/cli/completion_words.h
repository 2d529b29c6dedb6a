// The words shell completion offers, one per line, for the hidden option
// --complete=KIND: completion scripts never read output meant for people.
#pragma once

#include <span>

#include "cli/commands.h"
#include "cli/options.h"

namespace dctl {

// KIND: commands, options, models, daemons (tags and user-interface names of
// the tree given by the other options) or permissions (names and aliases).
// Prints nothing when the tree cannot be read; an unknown KIND is a usage error.
int print_completion_words(const Options &options, std::span<const Command> commands);

}  // namespace dctl
