#include "tree/tree_reading.h"

#include <algorithm>

namespace dctl {

void check_tree(Checker &checker, const std::vector<TreePath> &paths,
                std::span<const std::string *const> texts) {
    for (size_t i = 0; i < paths.size(); ++i) {
        const TreePath &p = paths[i];
        if (!p.problem.empty())
            checker.report_path(p.path, p.problem, p.severity, p.kind);
        else if (i < texts.size() && texts[i])
            checker.check_text(p.path, *texts[i]);
        else
            checker.check_file(p.path);
    }
}

std::unique_ptr<TreeReading> read_tree(const Context &ctx) {
    auto tree = std::make_unique<TreeReading>();
    tree->paths = definition_tree(ctx);
    check_tree(tree->checker, tree->paths);
    return tree;
}

std::vector<DaemonDefinition> definitions_of(const TreeReading &tree, std::string_view name) {
    std::vector<DaemonDefinition> out;
    for (const DaemonDefinition &d : tree.checker.daemon_definitions())
        if (d.tag == name) out.push_back(d);
    return out;
}

// Admission appends records in load order, and only the placement of reserved
// constants moves one: a record with a reserved constant to its slot, the one
// there to the slot it left. So the admitted definitions of a tag pair with
// its records in slot order, those with the same constant together.
std::vector<int32_t> record_indices(const std::vector<DaemonDefinition> &defs, uint32_t model) {
    std::vector<int32_t> out(defs.size(), -1);
    std::vector<bool> taken(size_t(std::max(dct_count, 0)), false);
    for (size_t i = 0; i < defs.size(); ++i) {
        if (!defs[i].admits(model)) continue;
        for (int32_t slot = 0; slot < dct_count; ++slot) {
            const dct_t *r = dct_table[slot];
            if (taken[size_t(slot)] || !r || !r->dc_tag || defs[i].tag != r->dc_tag ||
                defs[i].constant != (r->dc_constant ? r->dc_constant : ""))
                continue;
            taken[size_t(slot)] = true;
            out[i] = slot;
            break;
        }
    }
    return out;
}

const DaemonDefinition *kept_definition(const std::vector<DaemonDefinition> &defs, uint32_t model,
                                        const dct_t *d) {
    if (!d) return nullptr;
    const std::vector<int32_t> index = record_indices(defs, model);
    for (size_t i = 0; i < defs.size(); ++i)
        if (index[i] == d->dc_index) return &defs[i];
    return nullptr;
}

}  // namespace dctl
