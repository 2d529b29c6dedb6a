// dctl list: the daemon table in index order, or the refused daemons.
#include "cli/commands.h"
#include "cli/failure.h"
#include "tree/record_words.h"
#include "tree/state_keys.h"
#include "tree/tree_damage.h"

namespace dctl {

namespace {

// The tags of the daemons defined but refused for the running product.
std::vector<std::string> unsupported_tags() {
    std::vector<std::string> tags;
    for (int32_t i = 0; i < dct_unsupported_count && i < DCT_TABLE_SIZE; ++i)
        if (dct_unsupported_daemons[i]) tags.emplace_back(dct_unsupported_daemons[i]);
    return tags;
}

}  // namespace

int cmd_list(Context &ctx, Args args, Report &out) {
    if (!args.empty()) usage_error("list takes no arguments");
    auto tree = read_tree(ctx);
    ctx.damage = tree_damage(ctx, *tree, nullptr);
    daemon_control_init();
    add_context_block(out, ctx);
    if (ctx.options.unsupported) {
        Block &t = out.table("unsupported", {"tag"});
        for (std::string &tag : unsupported_tags()) t.rows.push_back({Value::str(std::move(tag))});
        return kExitOk;
    }
    const bool with_state = !ctx.options.state.empty();
    if (with_state) add_state_block(out, ctx.state);
    const bool all = ctx.options.all;
    std::vector<std::string> columns = {"index", "tag", "alias", "ext_id", "package", "binary",
                                        "flags"};
    if (with_state) columns.push_back("may_run");
    if (all) columns.push_back("loaded");
    Block &t = out.table("daemons", columns);
    for (int32_t i = 0, n = daemon_control_max(); i < n; ++i) {
        const dct_t *d = daemon_control_find_number(i);
        if (!d) continue;
        Row row = {Value::integer(dct_index(d)), Value::text_or_null(dct_tag(d)),
                   Value::text_or_null(dct_alias(d)), Value::integer(dct_ext_id(d)),
                   Value::text_or_null(dct_package(d)), Value::text_or_null(dct_binary(d)),
                   Value::words(flag_words(d->dc_flags))};
        if (with_state) row.push_back(Value::boolean(dct_allow_peer_daemon(d) != 0));
        if (all) row.push_back(Value::boolean(true));
        t.rows.push_back(std::move(row));
    }
    // Defined but refused for the running product: the tag alone, marked as not loaded.
    if (all)
        for (std::string &tag : unsupported_tags()) {
            Row row = {Value::null(),   Value::str(std::move(tag)),
                       Value::null(),   Value::null(),
                       Value::null(),   Value::null(),
                       Value::words({})};
            if (with_state) row.push_back(Value::boolean(false));
            row.push_back(Value::boolean(false));
            t.rows.push_back(std::move(row));
        }
    return kExitOk;
}

}  // namespace dctl
