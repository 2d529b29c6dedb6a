// dctl: shows what the daemon control library makes of the definition files.
#include <cstdio>
#include <exception>
#include <string>

#include "cli_options.h"
#include "commands.h"
#include "completion_words.h"
#include "failure.h"
#include "json_writer.h"
#include "text_table.h"
#include "vorex/daemon_control.h"

namespace dctl {

namespace {

// clang-format off
constexpr Command kCommands[] = {
    /* name     handler     usage                                  help                                                  */
    {"list",   cmd_list,   "",                                    "the daemon table in index order (--unsupported: the refused ones)"},
    {"show",   cmd_show,   "NAME|INDEX",                          "every attribute of one daemon, and whether it may run in --state"},
    {"perms",  cmd_perms,  "[encode MASK | decode TEXT | test TEXT MASK]", "the permission table and its masks, or one conversion"},
    {"check",  cmd_check,  "[PATH...]",                           "validate definition files (default: those of the tree)"},
};
// clang-format on

void print_help() {
    std::string out = "usage: dctl [OPTIONS] COMMAND [ARGS]\n\ncommands:\n";
    for (const Command &c : kCommands) {
        std::string left = "  " + std::string(c.name);
        if (!c.usage.empty()) left += " " + std::string(c.usage);
        out += left + "\n      " + std::string(c.help) + "\n";
    }
    out += "\noptions:\n" + options_help();
    out += "\n--state keys: " + state_keys_help() + "\n";
    out += "exit status: 0 success, 1 errors found (or nothing found), 2 usage error\n";
    std::fputs(out.c_str(), stdout);
}

const Command *find_command(const std::string &name) {
    for (const Command &c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

int run(int argc, char **argv) {
    Options options = parse_options(argc, argv);
    if (!options.complete.empty()) return print_completion_words(options, kCommands);
    if (options.help) {
        print_help();
        return kExitOk;
    }
    if (options.version) {
        const daemon_control_build_t &b = daemon_control_build_info;
        std::printf("dctl %s (library %s, revision %s, built %s)\n", DCTL_VERSION, b.version,
                    b.revision, b.date);
        return kExitOk;
    }
    if (options.words.empty()) usage_error("no command given (see dctl --help)");
    const Command *command = find_command(options.words[0]);
    if (!command) usage_error("unknown command '" + options.words[0] + "' (see dctl --help)");
    if (options.unsupported && command->name != "list")
        usage_error("--unsupported belongs to 'list'");
    if (!options.state.empty() && command->name != "show") usage_error("--state belongs to 'show'");
    Context ctx = make_context(options);
    Report report;
    int status = command->handler(ctx, Args(options.words).subspan(1), report);
    std::string text = options.json ? render_json(report) : render_text(report);
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0) {
        std::perror("dctl: standard output");
        return kExitFound;
    }
    return status;
}

}  // namespace

}  // namespace dctl

int main(int argc, char **argv) {
    try {
        return dctl::run(argc, argv);
    } catch (const dctl::Failure &f) {
        std::fflush(stdout);
        std::fprintf(stderr, "dctl: %s\n", f.message.c_str());
        return f.status;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dctl: %s\n", e.what());
        return dctl::kExitFound;
    }
}
