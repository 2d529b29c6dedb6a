// The subcommands: each fills a report from the words after its name and
// returns the exit status; main prints the report as text or JSON.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/context.h"
#include "writers/report.h"

namespace dctl {

using Args = std::span<const std::string>;
using CommandHandler = int (*)(Context &ctx, Args args, Report &out);

struct Command {
    std::string_view name;
    CommandHandler handler;
    std::string_view usage;  // the words after the name
    std::string_view help;   // one line
    std::string_view options;  // the options it takes, blank-separated
    std::string_view example;  // one command line
};

int cmd_list(Context &ctx, Args args, Report &out);
int cmd_show(Context &ctx, Args args, Report &out);
int cmd_perms(Context &ctx, Args args, Report &out);
int cmd_cat(Context &ctx, Args args, Report &out);
int cmd_diff(Context &ctx, Args args, Report &out);
int cmd_products(Context &ctx, Args args, Report &out);
int cmd_check(Context &ctx, Args args, Report &out);
int cmd_lsp(Context &ctx, Args args, Report &out);

}  // namespace dctl
