/*
 * Lists what a load loses of the tree: a tree without a file to read, the first damage in each
 * file, and a shown daemon with several definitions. The short overload reads the tree itself,
 * while the other works on a reading that the caller already has. Damage comes from the checker's
 * diagnostics, in their order.
 */
#include "tree/tree_damage.h"

#include <algorithm>

namespace dctl {

std::vector<DamageLine> tree_damage(const Context &ctx, const dct_t *shown) {
    return tree_damage(ctx, *read_tree(ctx), shown);
}

std::vector<DamageLine> tree_damage(const Context &ctx, const TreeReading &tree,
                                    const dct_t *shown) {
    const Checker &checker = tree.checker;
    const std::vector<TreePath> &paths = tree.paths;
    std::vector<DamageLine> lines;
    if (finds_no_file(paths))
        lines.push_back(
            {{ctx.root, 0, 0}, std::string(kNoDefinitionFile) + ": the tables are empty"});
    std::vector<std::string> named;  // files with a line already
    for (const Diagnostic &d : checker.diagnostics().list()) {
        // Tested before the file is noted, so a harmless diagnostic does not use up its file's one
        // line.
        if (d.damage == Damage::kNone) continue;
        if (std::ranges::find(named, d.place.file) != named.end()) continue;
        named.push_back(d.place.file);
        // Each case that gets here adds a line, and the text appended after the switch relies on
        // that. A new Damage value must add one too, or the text would land on an earlier line.
        switch (d.damage) {
            case Damage::kCut:
                lines.push_back({d.place, "the library stops reading this file here"});
                break;
            case Damage::kUnreadable:
                lines.push_back({d.place, d.message});
                break;
            case Damage::kClash:
                lines.push_back({d.place, "daemon tag " + quoted(d.subject) +
                                              " is defined again here, after " +
                                              place_text(d.related)});
                break;
            case Damage::kNone:
                break;
        }
        lines.back().message += "; run dctl check";
    }
    if (shown && shown->dc_tag) {
        // Only definitions that admit this model count, so two meant for different models are no
        // duplicate.
        std::vector<DaemonDefinition> defs;
        for (const DaemonDefinition &def : definitions_of(tree, shown->dc_tag))
            if (def.admits(ctx.model)) defs.push_back(def);
        if (defs.size() > 1) {
            std::string all;
            for (const DaemonDefinition &def : defs)
                all += (all.empty() ? "" : ", ") + place_text(def.place);
            // May come back null; the message then says only that one of them is kept.
            const DaemonDefinition *found = kept_definition(defs, ctx.model, shown);
            const Place *kept = found ? &found->place : nullptr;
            lines.push_back({{},
                             "daemon tag " + quoted(shown->dc_tag) + " is defined " +
                                 std::to_string(defs.size()) + " times (" + all + "); " +
                                 (kept ? "the library keeps the one at " + place_text(*kept)
                                       : std::string("the library keeps one of them"))});
        }
    }
    return lines;
}

}  // namespace dctl
