// dctl: shows what the daemon control library makes of the definition files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/completion_words.h"
#include "cli/failure.h"
#include "cli/nearest_name.h"
#include "cli/options.h"
#include "tree/state_keys.h"
#include "vorex/daemon_control.h"
#include "writers/json_writer.h"
#include "writers/text_table.h"

namespace dctl {

namespace {

// clang-format off
constexpr Command kCommands[] = {
    /* name       handler       usage       help, options, example */
    {"list",     cmd_list,     "[PATTERN]",
     "the daemon table in index order (--unsupported: the refused ones; --all: both; --state: may each run, and why; a tag pattern, --product, --flag: only those)",
     "--root --dir --model --state --unsupported --all --product --flag --json --quiet", "dctl --model vx960 --state re-master=1 list"},
    {"show",     cmd_show,     "NAME|INDEX",
     "every attribute of one daemon, where it is defined, whether it may run in --state and why, or why it is not loaded; --field: bare values",
     "--root --dir --model --state --field --json --quiet", "dctl show rtmd --field binary"},
    {"cat",      cmd_cat,      "NAME|INDEX",
     "the entry that defines a daemon, as written, after its file and line and the per-file defaults that apply",
     "--root --dir --model --json --quiet", "dctl cat rtmd"},
    {"perms",    cmd_perms,    "[encode MASK | decode TEXT | test TEXT MASK]",
     "the permission table and its masks, or one conversion",
     "--root --dir --json --quiet", "dctl perms decode view,config"},
    {"products", cmd_products, "",
     "the products the product service knows, the running one marked",
     "--model --json", "dctl --model vx960 products"},
    {"diff",     cmd_diff,     "[OLD NEW]",
     "what differs between two trees, or with two --model between two products; exit 1 when they differ",
     "--root --model --dir --json", "dctl diff --model vx480 --model vx960"},
    {"files",    cmd_files,    "",
     "the read plan of each table: the definition directories, the files in read order with what each gives, the names passed over and why",
     "--root --dir --model --json --quiet", "dctl --root / files"},
    {"check",    cmd_check,    "[PATH...]",
     "validate definition files (default: those of the tree, and below --root the daemons' paths); --strict: warnings fail too",
     "--root --dir --model --strict --format --no-path-checks --json", "dctl --root . check --strict --format sarif"},
    {"lsp",      cmd_lsp,      "",
     "a language server for definition files, on standard input and output",
     "", "dctl lsp"},
    {"help",     nullptr,      "[COMMAND]",
     "the commands, or one command's synopsis, options and an example",
     "", "dctl help show"},
};
// clang-format on

int g_write_error = 0;  // errno of the first failed write to standard output

// Output failures are recorded, not thrown; finish_output turns them into the exit status. The
// first errno is kept, and EIO stands in when fputs leaves none, so that 0 can mean no failure.
void write_out(const std::string &text) {
    errno = 0;
    if (std::fputs(text.c_str(), stdout) < 0 && g_write_error == 0)
        g_write_error = errno ? errno : EIO;
}

// Buffered text may fail only when it is flushed, so this records errors the same way as
// write_out. It also fixes the order of output: callers flush before they write to standard error.
void flush_out() {
    errno = 0;
    if (std::fflush(stdout) != 0 && g_write_error == 0) g_write_error = errno ? errno : EIO;
}

// Built from kCommands and the option table, so a new row with help text in either shows up here
// without further edits.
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
    write_out(out);
}

const Command *find_command(const std::string &name) {
    for (const Command &c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

std::vector<std::string> command_names() {
    std::vector<std::string> names;
    for (const Command &c : kCommands) names.emplace_back(c.name);
    return names;
}

// Returns a row of the static table, so the reference outlives the call. An unknown name throws a
// usage error instead, with a suggestion where one is near: 'shwo' is one swap away from 'show'
// and gets it.
const Command &command_or_usage(const std::string &name) {
    const Command *c = find_command(name);
    if (!c)
        usage_error("unknown command '" + name + "'" + did_you_mean(name, command_names()) +
                    " (see dctl --help)");
    return *c;
}

void print_command_help(const Command &c) {
    std::string out = "usage: dctl [OPTIONS] " + std::string(c.name);
    if (!c.usage.empty()) out += " " + std::string(c.usage);
    out += "\n\n" + std::string(c.help) + "\n";
    if (!c.options.empty()) out += "\noptions: " + std::string(c.options) + "\n";
    out += "\nexample: " + std::string(c.example) + "\n";
    write_out(out);
}

// Only diff compares two products; elsewhere a second value would silently win.
void check_repeats(const Options &options, std::string_view command) {
    // parse_options keeps the last value in model and every value in models; the count is what
    // reveals a repeat.
    if (command != "diff" && options.models.size() > 1)
        usage_error("--model given " + std::to_string(options.models.size()) +
                    " times: one product, or two with 'diff'");
    if (options.states.size() > 1)
        usage_error("--state given " + std::to_string(options.states.size()) +
                    " times: give every key in one --state KEY=N,...");
}

// The options that belong to one command, and --format's values.
void check_owners(Options &options, std::string_view command) {
    struct Owner {
        std::string_view option, command;
        bool given;
    };
    const Owner owners[] = {
        {"--format", "check", !options.format.empty()},
        {"--strict", "check", options.strict},
        {"--no-path-checks", "check", options.no_path_checks},
        {"--field", "show", !options.fields.empty()},
        {"--product", "list", !options.products.empty()},
        {"--flag", "list", !options.flags.empty()},
    };
    for (const Owner &o : owners)
        if (o.given && o.command != command)
            usage_error(std::string(o.option) + " belongs to '" + std::string(o.command) + "'");
    // Without --format the function must stop here, since the assignment at the end would
    // otherwise clear a plain --json.
    if (options.format.empty()) return;
    if (options.format != "text" && options.format != "json" && options.format != "sarif")
        usage_error("--format " + options.format + ": text, json or sarif");
    if (options.json && options.format != "json")
        usage_error("--json and --format " + options.format + ": one of them");
    // Both spellings end up in options.json, which run reads to choose the renderer. run calls
    // this before make_context, which copies the options, so ctx.options carries the result too.
    options.json = options.format == "json";
}

void print_damage(const Context &ctx) {
    if (ctx.options.quiet) return;
    for (const DamageLine &d : ctx.damage)
        std::fprintf(stderr, "dctl: %s\n", damage_text(d).c_str());
}

// The damage in the JSON form, one object each; standard error still names it
// unless --quiet.
void add_damage_block(Report &report, const Context &ctx) {
    Block &t = report.table("tree_damage", {"file", "line", "column", "message"});
    for (const DamageLine &d : ctx.damage) {
        const bool placed = d.place.line != 0;
        t.rows.push_back(
            {d.place.file.empty() ? Value::absent() : Value::str(display_path(d.place.file)),
             placed ? Value::integer(d.place.line) : Value::absent(),
             placed ? Value::integer(d.place.column) : Value::absent(), Value::str(d.message)});
    }
}

// Whether the words ask for JSON, read before they are parsed: a usage error
// in them is answered in the form asked for.
bool asks_for_json(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view w = argv[i];
        // After a bare -- parse_options takes the rest as plain words, so a --json there asks for
        // nothing.
        if (w == "--") break;
        if (w == "--json" || w == "--format=json") return true;
        if (w == "--format" && i + 1 < argc && std::string_view(argv[i + 1]) == "json") return true;
    }
    return false;
}

// The JSON error document of a command that gave up.
std::string error_document(const Failure &f, const Context *ctx) {
    Report report;
    Block &e = report.fields("error");
    e.fields.push_back({"status", Value::integer(f.status)});
    e.fields.push_back({"kind", Value::str(f.status == kExitUsage ? "usage"
                                           : f.not_found          ? "not_found"
                                                                  : "failure")});
    e.fields.push_back({"message", Value::str(f.message)});
    // run passes its Context so the document also shows root, model and damage; main, which
    // catches failures from before the command starts, has none and passes null.
    if (ctx) {
        add_context_block(report, *ctx);
        add_damage_block(report, *ctx);
    }
    return render_json(report);
}

// A command that reads the tables names their damage in its JSON.
bool names_damage(std::string_view command) {
    return command == "list" || command == "show" || command == "cat" || command == "perms" ||
           command == "files";
}

// Handles the forms that run no command first, then checks the options against the command,
// applies them with make_context and calls the handler, which fills the report. A Failure thrown
// before the handler leaves for main; one from the handler is answered here, where the Context is
// at hand.
int run(int argc, char **argv) {
    Options options = parse_options(argc, argv);
    // Comes before the other checks because a completion request need not name a command, which
    // would be a usage error below.
    if (!options.complete.empty()) return print_completion_words(options, kCommands);
    // Both dctl --help show and dctl show --help arrive here, since options and words may come in
    // either order.
    if (options.help && !options.words.empty()) {
        print_command_help(command_or_usage(options.words[0]));
        return kExitOk;
    }
    // help has a null handler in kCommands, so with it as the first word control must return in
    // this block or the one above, before the handler call.
    if (options.help || (!options.words.empty() && options.words[0] == "help")) {
        if (options.words.size() > 1) {
            print_command_help(command_or_usage(options.words[1]));
            return kExitOk;
        }
        print_help();
        return kExitOk;
    }
    if (options.version) {
        const daemon_control_build_t &b = daemon_control_build_info;
        write_out(std::string("dctl ") + DCTL_VERSION + " (library " + b.version + ", revision " +
                  b.revision + ", built " + b.date + ")\n");
        return kExitOk;
    }
    if (options.words.empty()) usage_error("no command given (see dctl --help)");
    const Command *command = &command_or_usage(options.words[0]);
    if (options.unsupported && command->name != "list")
        usage_error("--unsupported belongs to 'list'");
    if (options.all && command->name != "list") usage_error("--all belongs to 'list'");
    if (options.all && options.unsupported) usage_error("--all and --unsupported: one of them");
    if (!options.state.empty() && command->name != "show" && command->name != "list")
        usage_error("--state belongs to 'show' and 'list'");
    check_repeats(options, command->name);
    check_owners(options, command->name);
    Context ctx = make_context(options);
    Report report;
    int status = kExitOk;
    try {
        // The span borrows options.words, so options must stay unchanged while the handler runs.
        // The command name itself is left out: for dctl show rtmd the handler gets only rtmd.
        status = command->handler(ctx, Args(options.words).subspan(1), report);
    } catch (const Failure &f) {
        if (options.json) write_out(error_document(f, &ctx));
        // Flushed before anything goes to standard error, so that the document precedes the
        // message where both streams share a terminal. Returning the status, rather than
        // rethrowing, keeps main from reporting the same failure twice.
        flush_out();
        std::fprintf(stderr, "dctl: %s\n", f.message.c_str());
        print_damage(ctx);
        return f.status;
    }
    // A verbatim report is printed as it stands, so a block added to it would not be seen.
    if (options.json && !report.verbatim && names_damage(command->name))
        add_damage_block(report, ctx);
    std::string text = report.verbatim ? *report.verbatim
                       : options.json  ? render_json(report)
                                       : render_text(report);
    write_out(text);
    flush_out();
    print_damage(ctx);
    return status;
}

// What was written is known only once standard output is flushed and closed:
// a full disk shows there. A reader that went away (a closed pipe) is no error
// worth a word.
int finish_output(int status) {
    flush_out();
    int error = g_write_error;
    // Catches a failure that bypassed write_out and flush_out, such as a printf in
    // print_completion_words; the error flag holds no errno, so EIO is used.
    if (std::ferror(stdout) && error == 0) error = EIO;
    errno = 0;
    // Closing can report an error that the flush did not, so success is decided only after it.
    // Nothing may write to standard output past this point.
    if (std::fclose(stdout) != 0 && error == 0) error = errno ? errno : EIO;
    // The command's own status survives a closed pipe; other errors replace it with 1, even after
    // a success.
    if (error == 0 || error == EPIPE) return status;
    std::fprintf(stderr, "dctl: cannot write the output: %s\n", std::strerror(error));
    return kExitFound;
}

}  // namespace

}  // namespace dctl

int main(int argc, char **argv) {
    // Starts as a failure, so a std::exception, whose catch block sets no status, still ends with
    // 1.
    int status = dctl::kExitFound;
    try {
        status = dctl::run(argc, argv);
    } catch (const dctl::Failure &f) {
        if (dctl::asks_for_json(argc, argv)) dctl::write_out(dctl::error_document(f, nullptr));
        dctl::flush_out();
        std::fprintf(stderr, "dctl: %s\n", f.message.c_str());
        status = f.status;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dctl: %s\n", e.what());
    }
    // Both catch blocks come through here too, so a failed write of an error document is also
    // noticed.
    return dctl::finish_output(status);
}
