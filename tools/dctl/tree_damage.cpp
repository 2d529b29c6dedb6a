#include "tree_damage.h"

#include <algorithm>
#include <cstring>

#include "vorex/daemon_control.h"

namespace dctl {

void check_tree(Checker &checker, const std::vector<TreePath> &paths) {
    for (const TreePath &p : paths) {
        if (p.problem.empty())
            checker.check_file(p.path);
        else
            checker.report_path(p.path, p.problem, p.note);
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
const DaemonDefinition *kept_definition(const std::vector<DaemonDefinition> &defs,
                                        uint32_t model, const dct_t *d) {
    const std::string constant = d && d->dc_constant ? d->dc_constant : "";
    for (const DaemonDefinition &def : defs)
        if (def.admits(model) && def.constant == constant) return &def;
    return nullptr;
}

std::vector<std::string> tree_damage(const Context &ctx, const dct_t *shown) {
    return tree_damage(ctx, *read_tree(ctx), shown);
}

std::vector<std::string> tree_damage(const Context &ctx, const TreeReading &tree,
                                     const dct_t *shown) {
    const Checker &checker = tree.checker;
    const std::vector<TreePath> &paths = tree.paths;
    std::vector<std::string> lines;
    if (std::ranges::none_of(paths, [](const TreePath &p) { return p.problem.empty(); }))
        lines.push_back(
            display_path(ctx.root) +
            ": no definition file (*.dml) in any definition directory: the tables are empty");
    std::vector<std::string> named;  // files with a line already
    for (const Diagnostic &d : checker.diagnostics().list()) {
        if (d.damage == Damage::kNone) continue;
        if (std::ranges::find(named, d.place.file) != named.end()) continue;
        named.push_back(d.place.file);
        switch (d.damage) {
            case Damage::kCut:
                lines.push_back(place_text(d.place) + ": the library stops reading this file here");
                break;
            case Damage::kUnreadable:
                lines.push_back(place_text(d.place) + ": " + d.message);
                break;
            case Damage::kClash:
                lines.push_back(place_text(d.place) + ": daemon tag " + quoted(d.subject) +
                                " is defined again here, after " + place_text(d.related));
                break;
            case Damage::kNone:
                break;
        }
        lines.back() += "; run dctl check";
    }
    if (shown && shown->dc_tag) {
        std::vector<DaemonDefinition> defs;
        for (const DaemonDefinition &def : definitions_of(tree, shown->dc_tag))
            if (def.admits(ctx.model)) defs.push_back(def);
        if (defs.size() > 1) {
            std::string all;
            for (const DaemonDefinition &def : defs)
                all += (all.empty() ? "" : ", ") + place_text(def.place);
            const DaemonDefinition *found = kept_definition(defs, ctx.model, shown);
            const Place *kept = found ? &found->place : nullptr;
            lines.push_back("daemon tag " + quoted(shown->dc_tag) + " is defined " +
                            std::to_string(defs.size()) + " times (" + all + "); " +
                            (kept ? "the library keeps the one at " + place_text(*kept)
                                  : std::string("the library keeps one of them")));
        }
    }
    return lines;
}

}  // namespace dctl
