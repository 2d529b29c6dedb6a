// Runs the built dctl and shows what it printed in the form of the golden files.
#pragma once

#include <string>
#include <vector>

namespace dctl::test {

struct Run {
    std::string out, err;
    int status = -1;  // exit status; -1 when the tool did not exit normally
};

// args may hold @DATA@ (tests/data) and @SRC@ (the source tree).
Run run_dctl(const std::vector<std::string> &args);

// Machine paths in the tool's output become @DATA@ and @SRC@ again.
std::string portable(std::string text);

// "$ dctl ARGS", standard output, "--- stderr" and its text when there is any,
// "--- exit N".
std::string transcript(const std::vector<std::string> &args, const Run &run);

}  // namespace dctl::test
