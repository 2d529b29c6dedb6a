// dctl list: the daemon table in index order, or the refused daemons.
#include "commands.h"
#include "record_words.h"
#include "failure.h"
#include "tree_damage.h"

namespace dctl {

int cmd_list(Context &ctx, Args args, Report &out) {
    if (!args.empty()) usage_error("list takes no arguments");
    ctx.damage = tree_damage(ctx, nullptr);
    daemon_control_init();
    add_context_block(out, ctx);
    if (ctx.options.unsupported) {
        Block &t = out.table("unsupported", {"tag"});
        for (int32_t i = 0; i < dct_unsupported_count && i < DCT_TABLE_SIZE; ++i)
            if (dct_unsupported_daemons[i])
                t.rows.push_back({Value::str(dct_unsupported_daemons[i])});
        return kExitOk;
    }
    Block &t =
        out.table("daemons", {"index", "tag", "alias", "ext_id", "package", "binary", "flags"});
    for (int32_t i = 0, n = daemon_control_max(); i < n; ++i) {
        const dct_t *d = daemon_control_find_number(i);
        if (!d) continue;
        t.rows.push_back({Value::integer(dct_index(d)), Value::text_or_null(dct_tag(d)),
                          Value::text_or_null(dct_alias(d)), Value::integer(dct_ext_id(d)),
                          Value::text_or_null(dct_package(d)), Value::text_or_null(dct_binary(d)),
                          Value::words(flag_words(d->dc_flags))});
    }
    return kExitOk;
}

}  // namespace dctl
