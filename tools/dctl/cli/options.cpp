/*
 * Parses the command line into an Options value and lists the options for help and completion, all
 * driven by the kOptions table. parse_options looks each option up there and stores its value
 * through the row's member pointer, so a plain new option takes a field and a row, not new parsing
 * code. Whether an option suits the command is left to the caller.
 */
#include "cli/options.h"

#include <algorithm>
#include <string_view>

#include "cli/failure.h"

namespace dctl {

namespace {

// A row sets exactly one of text and flag, and arg decides which is used: flag when arg is empty,
// text otherwise. The other pointer is null, so a row that mixes them up would write through it.
struct OptionRow {
    std::string_view name;
    std::string_view arg;  // empty: the option takes no value
    std::string_view help;
    std::string Options::*text;
    bool Options::*flag;
};

// clang-format off
constexpr OptionRow kOptions[] = {
    /* name            arg                help                                                    */
    {"--root",        "PREFIX",          "install prefix of the definition tree",                 &Options::root,  nullptr},
    {"--dir",         "DIR",             "override definition directory (below the prefix)",      &Options::dir,   nullptr},
    {"--model",       "NUMBER|NAME",     "product to load the tables for",                        &Options::model, nullptr},
    {"--state",       "KEY=N,...",       "chassis and mastership state for 'show' and 'list'",    &Options::state, nullptr},
    {"--unsupported", "",                "'list': the daemons refused for the product",           nullptr, &Options::unsupported},
    {"--all",         "",                "'list': the refused daemons too, marked as not loaded", nullptr, &Options::all},
    {"--json",        "",                "print one JSON document instead of text",               nullptr, &Options::json},
    {"--quiet",       "",                "'list', 'show', 'cat', 'perms': no lines about a damaged tree", nullptr, &Options::quiet},
    {"--help",        "",                "print this help",                                       nullptr, &Options::help},
    {"--version",     "",                "print the version",                                     nullptr, &Options::version},
    // Without help: hidden from --help, for completion scripts only.
    {"--complete",    "KIND",            "",                                                      &Options::complete, nullptr},
};
// clang-format on

const OptionRow *find_option(std::string_view name) {
    // -h is the one short form and shares the row of --help.
    if (name == "-h") name = "--help";
    auto it = std::ranges::find(kOptions, name, &OptionRow::name);
    return it == std::end(kOptions) ? nullptr : it;
}

}  // namespace

Options parse_options(int argc, char **argv) {
    Options o;
    bool only_words = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        // A lone - is shorter than 2 characters and so counts as a word, as does everything after
        // --.
        if (only_words || word.size() < 2 || word[0] != '-') {
            o.words.emplace_back(word);
            continue;
        }
        if (word == "--") {
            only_words = true;
            continue;
        }
        // Without '=' find gives npos and the name is the whole word, so comparing the two sizes
        // below tells whether a value is attached.
        std::string_view name = word.substr(0, word.find('='));
        const OptionRow *row = find_option(name);
        if (!row) usage_error("unknown option '" + std::string(name) + "' (see dctl --help)");
        if (row->arg.empty()) {
            if (name.size() != word.size())
                usage_error("option " + std::string(name) + " takes no value");
            o.*(row->flag) = true;
            continue;
        }
        std::string value;
        if (name.size() != word.size()) {
            value = word.substr(name.size() + 1);
        } else if (i + 1 < argc) {
            // Taken whatever it looks like, even with a leading dash; the increment keeps it from
            // being parsed again.
            value = argv[++i];
        } else {
            usage_error("option " + std::string(name) + " needs a value " + std::string(row->arg));
        }
        // Refusing --root= and the like lets callers read an empty string as option not given.
        if (value.empty())
            usage_error("option " + std::string(name) + " needs a value " + std::string(row->arg));
        o.*(row->text) = value;
        if (row->text == &Options::model) o.models.push_back(value);
    }
    return o;
}

std::string options_help() {
    std::string out;
    for (const OptionRow &row : kOptions) {
        if (row.help.empty()) continue;
        std::string left = "  " + std::string(row.name);
        if (!row.arg.empty()) left += " " + std::string(row.arg);
        // Starts the help text at a fixed column: '  --root PREFIX' has 15 characters and gets 13
        // blanks to reach 28. A left part over 26 characters still gets 2.
        left.resize(std::max<size_t>(left.size() + 2, 28), ' ');
        out += left + std::string(row.help) + "\n";
    }
    return out;
}

std::vector<std::string> option_names() {
    std::vector<std::string> names;
    for (const OptionRow &row : kOptions)
        if (!row.help.empty()) names.emplace_back(row.name);
    return names;
}

}  // namespace dctl
