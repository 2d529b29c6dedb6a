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

    std::string complete;  // hidden --complete KIND: words for shell completion
    bool json = false;
    bool unsupported = false;
    bool all = false;
    bool quiet = false;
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
