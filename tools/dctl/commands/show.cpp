// dctl show: every attribute of one daemon, as the library derived it, where
// it is defined, and for one the product refuses, why.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "cli/failure.h"
#include "daemon/admission_rules.h"
#include "tree/daemon_lookup.h"
#include "tree/record_words.h"
#include "tree/state_keys.h"

namespace dctl {

namespace {

std::vector<std::string> product_names_of(const DaemonDefinition &def) {
    std::vector<std::string> names;
    for (size_t id = 0; id < def.products.size(); ++id)
        if (def.products.test(id)) names.push_back(product_name(uint32_t(id)));
    return names;
}

std::string definition_line(const Block &b) {
    std::string out;
    const bool any_kept = std::ranges::any_of(b.rows, [](const Row &r) { return r[3].flag; });
    for (const Row &r : b.rows) {
        Place p{r[0].text, uint32_t(r[1].number), uint32_t(r[2].number)};
        out += (r[3].flag || !any_kept ? "defined at:      " : "also defined at: ") + place_text(p);
        out += r[3].flag ? "\n" : r[4].flag ? " (not kept)\n" : " (not for this product)\n";
    }
    return out;
}

void add_definitions(Report &out, const std::vector<DaemonDefinition> &defs,
                     const DaemonDefinition *kept, uint32_t model) {
    Block &t = out.table("definitions", {"file", "line", "column", "kept", "admitted"});
    t.text_heading = false;
    for (const DaemonDefinition &def : defs)
        t.rows.push_back({Value::str(display_path(def.place.file)), Value::integer(def.place.line),
                          Value::integer(def.place.column), Value::boolean(&def == kept),
                          Value::boolean(def.admits(model))});
    t.text_form = definition_line;
}

// The groups of init-passthru lines that the library dropped for the running product.
void add_dropped_groups(Report &out, const DaemonDefinition &def, uint32_t model) {
    std::vector<const PassthruGroup *> dropped;
    for (const PassthruGroup &g : def.groups) {
        uint8_t bitmap[DCT_PRODUCT_BITMAP_SIZE] = {};
        for (size_t id = 0; id < g.products.size(); ++id)
            if (g.products.test(id)) bitmap[id / 8] |= static_cast<uint8_t>(1u << (id % 8));
        if (!vorex::daemon::passthru_group_kept(g.names_products ? bitmap : nullptr, model))
            dropped.push_back(&g);
    }
    if (dropped.empty()) return;
    Block &t = out.table("dropped_init_passthru", {"file", "line", "column", "products", "lines"});
    for (const PassthruGroup *g : dropped)
        t.rows.push_back({Value::str(display_path(g->place.file)), Value::integer(g->place.line),
                          Value::integer(g->place.column), Value::words(g->products_named),
                          Value::lines(g->lines)});
}

// The answer for a daemon that is defined but not in the table.
int why_not(Context &ctx, const std::string &word, const std::vector<DaemonDefinition> &defs,
            Report &out) {
    add_context_block(out, ctx);
    Block &b = out.fields("not_loaded");
    b.fields.push_back({"tag", Value::str(word)});
    std::vector<std::string> named, unknown, admits;
    bool admitted_here = false;
    for (const DaemonDefinition &def : defs) {
        named.insert(named.end(), def.products_named.begin(), def.products_named.end());
        unknown.insert(unknown.end(), def.products_unknown.begin(), def.products_unknown.end());
        if (def.admits(ctx.model)) admitted_here = true;
        if (!def.names_products) continue;
        for (const std::string &p : product_names_of(def)) admits.push_back(p);
    }
    std::string reason, remedy;
    if (admitted_here) {
        reason = "a definition admits " + product_name(ctx.model) +
                 ", but the library did not keep it";
        remedy = "run dctl check: the file may be cut before it, or the table full";
    } else if (admits.empty()) {
        reason = "its definition names no product that the product service knows";
        remedy = "name " + product_name(ctx.model) + " (or another known product) in its <product>";
    } else {
        reason = "its definition names only other products";
        remedy = "add " + product_name(ctx.model) + " to its <product>, or run with --model " +
                 admits.front();
    }
    b.fields.push_back({"reason", Value::str(reason)});
    b.fields.push_back({"products_named", Value::words(named)});
    b.fields.push_back({"products_unknown", Value::words(unknown)});
    b.fields.push_back({"loads_on", Value::words(admits)});
    b.fields.push_back({"remedy", Value::str(remedy)});
    add_definitions(out, defs, nullptr, ctx.model);
    return kExitFound;
}

}  // namespace

int cmd_show(Context &ctx, Args args, Report &out) {
    if (args.size() != 1) usage_error("show needs one daemon name or index");
    const auto [d, tree] = look_up_daemon(ctx, args[0]);
    if (!d) {
        std::vector<DaemonDefinition> defs = definitions_of(*tree, args[0]);
        if (!defs.empty()) return why_not(ctx, args[0], defs, out);
        if (dct_daemon_unsupported(args[0].c_str()))
            fail("daemon '" + args[0] + "' is defined but not supported on " +
                 product_name(ctx.model) + " (model " + std::to_string(ctx.model) + ")");
        no_such_daemon(args[0], *tree);
    }
    add_context_block(out, ctx);
    Block &b = out.fields("daemon");
    b.fields = daemon_record_fields(d);
    if (d->dc_tag) {
        std::vector<DaemonDefinition> defs = definitions_of(*tree, d->dc_tag);
        const DaemonDefinition *kept = kept_definition(defs, ctx.model, d);
        add_definitions(out, defs, kept, ctx.model);
        if (kept) add_dropped_groups(out, *kept, ctx.model);
    }
    add_state_block(out, ctx.state);
    Block &run = out.fields("run_policy");
    uint8_t allow = dct_allow_peer_daemon(d);
    run.fields.push_back({"may_run", Value::boolean(allow != 0)});
    run.fields.push_back({"answer", Value::integer(allow)});
    return kExitOk;
}

}  // namespace dctl
