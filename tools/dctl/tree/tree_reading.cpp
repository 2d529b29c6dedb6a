#include "tree/tree_reading.h"

namespace dctl {

void check_tree(Checker &checker, const std::vector<TreePath> &paths,
                std::span<const std::string *const> texts) {
    for (size_t i = 0; i < paths.size(); ++i) {
        const TreePath &p = paths[i];
        if (!p.problem.empty())
            checker.report_path(p.path, p.problem, p.note);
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

// The lookup finds the first row of the tag, and only a reserved constant
// moves a row, so the kept record is the first definition in load order that
// the product admits and that carries its constant.
const DaemonDefinition *kept_definition(const std::vector<DaemonDefinition> &defs, uint32_t model,
                                        const dct_t *d) {
    const std::string constant = d && d->dc_constant ? d->dc_constant : "";
    for (const DaemonDefinition &def : defs)
        if (def.admits(model) && def.constant == constant) return &def;
    return nullptr;
}

}  // namespace dctl
