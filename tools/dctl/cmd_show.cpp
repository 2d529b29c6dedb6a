// dctl show: every attribute of one daemon, as the library derived it, where
// it is defined, and for one the product refuses, why.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "failure.h"
#include "nearest_name.h"
#include "record_words.h"
#include "tree_damage.h"

namespace dctl {

namespace {

// By tag or alias first, as the library's lookup; then by index, by external
// id name and by reserved constant, the other names the library finds daemons by.
const dct_t *find_daemon(const std::string &word) {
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

// The lines that the process supervisor would be handed, without their ";".
std::vector<std::string> passthru_lines(const dct_t *d) {
    char *text = nullptr;
    size_t size = 0;
    FILE *mem = open_memstream(&text, &size);
    if (!mem) fail("out of memory");
    dct_print_init_passthru(d, mem, nullptr);
    std::fclose(mem);
    std::vector<std::string> lines;
    std::string all(text ? text : "", size);
    std::free(text);
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        if (!line.empty() && line.back() == ';') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> known_names(const TreeReading &tree) {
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
    daemon_control_init();
    const dct_t *d = find_daemon(args[0]);
    auto tree = read_tree(ctx);
    ctx.damage = tree_damage(ctx, *tree, d);
    if (!d) {
        std::vector<DaemonDefinition> defs = definitions_of(*tree, args[0]);
        if (!defs.empty()) return why_not(ctx, args[0], defs, out);
        if (dct_daemon_unsupported(args[0].c_str()))
            fail("daemon '" + args[0] + "' is defined but not supported on " +
                 product_name(ctx.model) + " (model " + std::to_string(ctx.model) + ")");
        fail("no daemon '" + args[0] + "'" + did_you_mean(args[0], known_names(*tree)) +
             " (see dctl list)");
    }
    add_context_block(out, ctx);
    Block &b = out.fields("daemon");
    auto add = [&](const char *key, Value v) { b.fields.push_back({key, std::move(v)}); };
    std::string ext_name = ext_id_name(dct_ext_id(d));
    add("index", Value::integer(dct_index(d)));
    add("constant", Value::text_or_null(d->dc_constant));
    add("tag", Value::text_or_null(dct_tag(d)));
    add("alias", Value::text_or_null(dct_alias(d)));
    add("description", Value::text_or_null(dct_name(d)));
    add("exec_name", Value::text_or_null(dct_exec_name(d)));
    add("ext_id", Value::integer(dct_ext_id(d)));
    add("ext_id_name", ext_name.empty() ? Value::null() : Value::str(ext_name));
    add("binary", Value::text_or_null(dct_binary(d)));
    add("config", Value::text_or_null(dct_config(d)));
    add("package", Value::text_or_null(dct_package(d)));
    add("pid", Value::integer(dct_pid(d)));
    add("fixed_pid", Value::boolean(dct_is_fixed_pid(d)));
    add("pid_name", Value::text_or_null(dct_pid_name(d)));
    add("tnp_port", Value::integer(dct_tnpport(d)));
    add("flags", Value::words(flag_words(d->dc_flags)));
    add("flags_word", Value::hex(d->dc_flags, 8));
    add("products", Value::words(product_words(dct_product_mask(d))));
    add("restart", Value::str(visibility_word(d->dc_restart)));
    add("system_process", Value::str(visibility_word(d->dc_system_process)));
    add("system_process_failover", Value::str(visibility_word(d->dc_system_process_failover)));
    add("init_args", Value::text_or_null(dct_init_args(d)));
    add("dyndb_commit", Value::text_or_null(dct_dyndb_commit(d)));
    add("propagation_commit", Value::text_or_null(dct_propagation_commit(d)));
    add("protocol_mastership", Value::text_or_null(dct_protocol_mastership(d)));
    add("chassis_mastership", Value::text_or_null(dct_chassis_mastership(d)));
    add("gres", Value::text_or_null(dct_gres(d)));
    add("commit_check", Value::text_or_null(dct_commit_check(d)));
    add("init_passthru", Value::lines(passthru_lines(d)));
    add("pid_file", Value::text_or_null(dct_pidfile(d)));
    add("mgmt_socket", Value::text_or_null(dct_mgmt_sock_name(d, 0)));
    if (dct_commit_check(d))
        add("commit_check_socket", Value::text_or_null(dct_mgmt_sock_name(d, 1)));
    if (d->dc_tag) {
        std::vector<DaemonDefinition> defs = definitions_of(*tree, d->dc_tag);
        add_definitions(out, defs, kept_definition(defs, ctx.model, d), ctx.model);
    }
    Block &run = out.fields("run_policy");
    uint8_t allow = dct_allow_peer_daemon(d);
    run.fields.push_back({"state", Value::words(state_words(ctx.state))});
    run.fields.push_back({"may_run", Value::boolean(allow != 0)});
    run.fields.push_back({"answer", Value::integer(allow)});
    return kExitOk;
}

}  // namespace dctl
