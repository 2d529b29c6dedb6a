#include "tree/definition_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/failure.h"
#include "reader/definition_walk.h"
#include "tree/read_plan.h"

namespace dctl {

bool is_directory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// What a name passed over costs the tree, in check's words; empty for a name
// that no load was meant to read (hidden, not *.dml, shadowed, left out by the hook).
std::string problem_of(const PassedName &p) {
    switch (p.reason) {
        case PassReason::kUnreadable:
            return "cannot read: " + p.detail + "; the library reads nothing of it";
        case PassReason::kFailsLoad:
            return "cannot read: " + p.detail + "; the load of the tables fails on it";
        case PassReason::kNotRegular:
            if (p.detail == "a directory")
                return "a directory, not a file: the library reads nothing of it";
            if (p.detail == "a dangling link")
                return "names no file (a dangling link): the library skips it";
            return "not a regular file (" + p.detail + "): the library skips it";
        default:
            return {};
    }
}

// The plan's directories, files and costly names, as the walk met them.
std::vector<TreePath> tree_paths(const ReadPlan &plan) {
    std::vector<std::pair<size_t, TreePath>> steps;
    for (const PlanDirectory &d : plan.directories) {
        if (d.error == ENOENT || d.error == ENOTDIR)
            steps.push_back(
                {d.order,
                 {d.path, "no definition directory here: the library finds nothing to read in it",
                  true}});
        else if (d.error != 0)
            steps.push_back(
                {d.order,
                 {d.path, std::string("cannot read the definition directory: ") +
                              std::strerror(d.error) +
                              (vorex::reader::error_skips_file(d.error)
                                   ? "; the library reads none of its files but base.dml and "
                                     "fixed.dml"
                                   : "; the load of the tables fails on it")}});
    }
    for (const PlanFile &f : plan.files) steps.push_back({f.order, {f.path, ""}});
    for (const PassedName &p : plan.passed_over)
        if (std::string problem = problem_of(p); !problem.empty())
            steps.push_back({p.order, {p.path, std::move(problem)}});
    std::ranges::sort(steps, {}, &std::pair<size_t, TreePath>::first);
    std::vector<TreePath> paths;
    for (auto &step : steps) paths.push_back(std::move(step.second));
    return paths;
}

}  // namespace

std::string unreadable_because(const std::string &path) {
    PassReason reason;
    std::string detail;
    return readable_definition(path, reason, detail) ? "" : problem_of({path, reason, detail});
}

// The checker reads every file for both tables: the permission table's plan,
// which no hook shortens.
std::vector<TreePath> definition_tree(const Context &ctx) {
    if (!is_directory(ctx.root)) usage_error("install prefix " + ctx.root + ": no such directory");
    return tree_paths(read_plan(PlanTable::kPermissions));
}

bool finds_no_file(const std::vector<TreePath> &paths) {
    return std::ranges::none_of(paths, [](const TreePath &p) { return p.problem.empty(); });
}

std::vector<TreePath> directory_tree(const std::string &dir) {
    return tree_paths(directory_plan(dir));
}

}  // namespace dctl
