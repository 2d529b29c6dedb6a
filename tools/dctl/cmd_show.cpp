// dctl show: every attribute of one daemon, as the library derived it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands.h"
#include "record_words.h"
#include "failure.h"
#include "tree_damage.h"

namespace dctl {

namespace {

const dct_t *find_daemon(const std::string &word) {
    if (const dct_t *d = daemon_control_find(word.c_str())) return d;
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos ||
        word.size() > 3)
        return nullptr;
    return daemon_control_find_number(int32_t(std::atoi(word.c_str())));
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

}  // namespace

int cmd_show(Context &ctx, Args args, Report &out) {
    if (args.size() != 1) usage_error("show needs one daemon name or index");
    daemon_control_init();
    const dct_t *d = find_daemon(args[0]);
    ctx.damage = tree_damage(ctx, d);
    if (!d) {
        if (dct_daemon_unsupported(args[0].c_str()))
            fail("daemon '" + args[0] + "' is defined but not supported on " +
                 product_name(ctx.model) + " (model " + std::to_string(ctx.model) + ")");
        fail("no daemon '" + args[0] + "' (see dctl list)");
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
    Block &run = out.fields("run_policy");
    uint8_t allow = dct_allow_peer_daemon(d);
    run.fields.push_back({"state", Value::words(state_words(ctx.state))});
    run.fields.push_back({"may_run", Value::boolean(allow != 0)});
    run.fields.push_back({"answer", Value::integer(allow)});
    return kExitOk;
}

}  // namespace dctl
