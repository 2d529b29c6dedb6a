#include "tree/daemon_lookup.h"

#include <cstdlib>

#include "cli/failure.h"
#include "cli/nearest_name.h"
#include "tree/tree_damage.h"
#include "vorex/daemon_control.h"

namespace dctl {

// By tag or alias first, as the library's lookup; then by index, by external
// id name and by reserved constant, the other names the library finds daemons by.
const dct_t *find_daemon_by_name(const std::string &word) {
    if (const dct_t *d = daemon_control_find(word.c_str())) return d;
    if (!word.empty() && word.size() <= 3 &&
        word.find_first_not_of("0123456789") == std::string::npos)
        return daemon_control_find_number(int32_t(std::atoi(word.c_str())));
    if (word.starts_with("EXT_DAE_")) {
        const int32_t id = ext_dae_id_from_str(word.c_str());
        if (id != 0 || word == "EXT_DAE_NONE")
            if (const dct_t *d = daemon_control_find_ext_number(id)) return d;
    }
    for (int32_t i = 0, n = daemon_control_max(); i < n; ++i) {
        const dct_t *d = daemon_control_find_number(i);
        if (d && d->dc_constant && word == d->dc_constant) return d;
    }
    return nullptr;
}

std::vector<std::string> daemon_names(const TreeReading &tree) {
    std::vector<std::string> names;
    for (int32_t i = 0, n = daemon_control_max(); i < n; ++i) {
        const dct_t *d = daemon_control_find_number(i);
        if (!d) continue;
        if (d->dc_tag) names.emplace_back(d->dc_tag);
        if (d->dc_alias) names.emplace_back(d->dc_alias);
        if (d->dc_constant) names.emplace_back(d->dc_constant);
    }
    for (const DaemonDefinition &def : tree.checker.daemon_definitions()) names.push_back(def.tag);
    return names;
}

DaemonLookup look_up_daemon(Context &ctx, const std::string &word) {
    daemon_control_init();
    DaemonLookup found;
    found.daemon = find_daemon_by_name(word);
    found.tree = read_tree(ctx);
    ctx.damage = tree_damage(ctx, *found.tree, found.daemon);
    return found;
}

void no_such_daemon(const std::string &word, const TreeReading &tree) {
    not_found("no daemon '" + word + "'" + did_you_mean(word, daemon_names(tree)) +
              " (see dctl list)");
}

}  // namespace dctl
