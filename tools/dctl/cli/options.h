// The command line: global options, command options and the words after them.
#pragma once

#include <string>
#include <vector>

namespace dctl {

struct Options {
    std::string root;   // --root; empty: the default root
    std::string dir;    // --dir; empty: no override directory
    std::string model;  // --model NUMBER|NAME; empty: the product as it is
    std::vector<std::string> models;  // every --model given, for diff
    std::string state;  // --state key=value,...
    std::vector<std::string> states;    // every --state given
    std::string format;                 // --format text|json|sarif ('check'); empty: text, or json with --json
    std::vector<std::string> fields;    // every --field ('show')
    std::vector<std::string> products;  // every --product ('list')
    std::vector<std::string> flags;     // every --flag ('list')
    std::string last_field, last_product, last_flag;  // the last of each, as the option table keeps it

    std::string complete;  // hidden --complete KIND: words for shell completion
    bool json = false;
    bool unsupported = false;
    bool all = false;
    bool quiet = false;
    bool strict = false;          // 'check': warnings fail it too
    bool no_path_checks = false;  // 'check': nothing looked up below the root
    bool help = false;
    bool version = false;
    std::vector<std::string> words;  // the command and its arguments
};

// Reads argv[1..argc); throws Failure with status 2 on a usage error.
Options parse_options(int argc, char **argv);

// The option lines of --help, from the option table.
std::string options_help();

// The names of the options that --help shows, for shell completion.
std::vector<std::string> option_names();

}  // namespace dctl
