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

namespace {

// Which of the definitions the library kept: the lookup finds the first row of
// the tag, and only a reserved constant moves a row, so the kept record is the
// first definition in load order that carries its constant.
const Place *kept_definition(const std::vector<std::pair<Place, std::string>> &defs,
                             const dct_t *d) {
    const std::string constant = d->dc_constant ? d->dc_constant : "";
    auto it = std::ranges::find(defs, constant, &std::pair<Place, std::string>::second);
    return it == defs.end() ? nullptr : &it->first;
}

}  // namespace

std::vector<std::string> tree_damage(const Context &ctx, const dct_t *shown) {
    Checker checker(false);
    std::vector<TreePath> paths = definition_tree(ctx);
    check_tree(checker, paths);
    std::vector<std::string> lines;
    if (std::ranges::none_of(paths, [](const TreePath &p) { return p.problem.empty(); }))
        lines.push_back(
            ctx.root +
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
                lines.push_back(place_text(d.place) + ": the library reads nothing of this file");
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
        auto defs = checker.definitions(shown->dc_tag, ctx.model);
        if (defs.size() > 1) {
            std::string all;
            for (const auto &[place, constant] : defs)
                all += (all.empty() ? "" : ", ") + place_text(place);
            const Place *kept = kept_definition(defs, shown);
            lines.push_back("daemon tag " + quoted(shown->dc_tag) + " is defined " +
                            std::to_string(defs.size()) + " times (" + all + "); " +
                            (kept ? "the library keeps the one at " + place_text(*kept)
                                  : std::string("the library keeps one of them")));
        }
    }
    return lines;
}

}  // namespace dctl
