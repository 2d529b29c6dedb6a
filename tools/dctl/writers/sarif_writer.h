// dctl check's problems as a SARIF 2.1.0 log, for code-scanning dashboards and
// editors' SARIF viewers: one run, every kind of problem as a rule.
#pragma once

#include <string>
#include <vector>

#include "checker/diagnostics.h"

namespace dctl {

struct SarifRun {
    const std::vector<Diagnostic> *problems = nullptr;
    std::string root;     // the install prefix: artifacts below it are named relative to it
    bool strict = false;  // warnings fail the check as errors do
    int exit_status = 0;
};

// The log as text. Columns are counted in UTF-16 units, as the run says, from
// the files themselves; a did-you-mean becomes a fix when its word is found
// where the problem points.
std::string render_sarif(const SarifRun &run);

// Whether a problem makes the check fail: an error, or a warning under --strict.
bool fails_check(const Diagnostic &d, bool strict);

}  // namespace dctl
