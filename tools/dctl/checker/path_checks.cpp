// dctl check --root: the paths that the loaded daemons name below the root,
// looked up as the supervisor would find them on that system.
#include <sys/stat.h>

#include "checker/checker.h"
#include "checker/daemon_rules.h"
#include "tree/tree_reading.h"
#include "vorex/daemon_control.h"

namespace dctl {

namespace {

std::string below_root(const std::string &root, const char *path) {
    return root == "/" ? std::string(path) : root + path;
}

// The definition each record of the table came from: the records of one tag
// and constant take its admitted definitions in load order, the order in
// which admission appended them.
std::vector<const DaemonDefinition *> record_definitions(const std::vector<DaemonDefinition> &defs,
                                                         uint32_t model) {
    std::vector<const DaemonDefinition *> out;
    std::vector<bool> taken(defs.size(), false);
    for (int32_t i = 0, n = daemon_control_max(); i < n; ++i) {
        const dct_t *d = daemon_control_find_number(i);
        const std::string constant = d && d->dc_constant ? d->dc_constant : "";
        const DaemonDefinition *found = nullptr;
        for (size_t k = 0; d && d->dc_tag && !found && k < defs.size(); ++k)
            if (!taken[k] && defs[k].tag == d->dc_tag && defs[k].constant == constant &&
                defs[k].admits(model)) {
                taken[k] = true;
                found = &defs[k];
            }
        out.push_back(found);
    }
    return out;
}

}  // namespace

void Checker::check_paths(const std::string &root, uint32_t model) {
    const std::vector<const DaemonDefinition *> from =
        record_definitions(daemon_definitions(), model);
    for (int32_t i = 0, n = daemon_control_max(); i < n; ++i) {
        const dct_t *d = daemon_control_find_number(i);
        const DaemonDefinition *kept = from[size_t(i)];
        // DAE_NONE names no daemon: nothing is ever started from it.
        if (!d || !kept || (d->dc_constant && std::string_view(d->dc_constant) == "DAE_NONE"))
            continue;
        const std::string who = "daemon " + quoted(d->dc_tag);
        struct stat st;
        if (const char *binary = dct_binary(d); binary && binary[0] == '/') {
            const std::string path = below_root(root, binary);
            if (stat(path.c_str(), &st) != 0)
                diags_.warning(Kind::kMissingBinary, kept->entry,
                               "the binary " + quoted(binary) + " of " + who +
                                   " is not there (no file " + quoted(display_path(path)) +
                                   "): the supervisor cannot start it");
            else if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
                diags_.warning(Kind::kBinaryNotExecutable, kept->entry,
                               "the binary " + quoted(binary) + " of " + who +
                                   " is not an executable file (" + quoted(display_path(path)) +
                                   "): the supervisor cannot start it");
        }
        if (const char *config = dct_config(d); config && config[0] == '/') {
            const std::string path = below_root(root, config);
            if (stat(path.c_str(), &st) != 0)
                diags_.warning(Kind::kMissingConfig, kept->entry,
                               "the configuration " + quoted(config) + " of " + who +
                                   " is not there (no file " + quoted(display_path(path)) + ")");
        }
    }
}

}  // namespace dctl
