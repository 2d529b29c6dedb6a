// dctl lsp: the language server, on standard input and output.
#include "cli/commands.h"
#include "cli/failure.h"
#include "lsp/server.h"

namespace dctl {

int cmd_lsp(Context &, Args args, Report &) {
    if (!args.empty()) usage_error("lsp takes no arguments");
    return serve_lsp();
}

}  // namespace dctl
