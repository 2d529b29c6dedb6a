#include "tree_damage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vorex/daemon_control.h"

namespace dctl {

// By tag or alias first, as the library's lookup; then by index, by external
// id name and by reserved constant, the other names the library finds daemons by.
const dct_t *find_daemon_by_name(const std::string &word) {
    if (const dct_t *d = daemon_control_find(word.c_str())) return d;
    if (!word.empty() && word.size() <= 3 && word.find_first_not_of("0123456789") == std::string::npos)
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
