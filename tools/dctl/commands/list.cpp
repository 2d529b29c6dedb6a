// dctl list: the daemon table in index order, or the refused daemons.
#include <fnmatch.h>

#include <algorithm>

#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/nearest_name.h"
#include "tree/record_words.h"
#include "tree/run_policy_reason.h"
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

// What --product, --flag and a tag pattern ask of the daemons listed.
struct Filter {
    std::vector<uint32_t> products;
    uint32_t flags = 0;
    std::string pattern;

    // A refused daemon has no record to test products or flags on.
    bool passes(const char *tag, const char *alias, const dct_t *d) const {
        if (!pattern.empty() && !matches(tag) && !matches(alias)) return false;
        if (products.empty() && flags == 0) return true;
        if (!d || (d->dc_flags & flags) != flags) return false;
        const uint8_t *bitmap = dct_product_mask(d);
        return std::ranges::all_of(products, [&](uint32_t id) {
            return bitmap && id / 8 < DCT_PRODUCT_BITMAP_SIZE && (bitmap[id / 8] >> (id % 8)) & 1;
        });
    }
    bool matches(const char *name) const {
        return name && fnmatch(pattern.c_str(), name, 0) == 0;
    }
};

Filter make_filter(const Options &o, Args args) {
    if (args.size() > 1) usage_error("list takes at most one tag pattern");
    Filter f;
    if (!args.empty()) f.pattern = args[0];
    for (const std::string &name : o.products) f.products.push_back(product_id(name, "--product"));
    for (const std::string &name : o.flags) {
        auto it = std::ranges::find(flag_names(), name, &FlagName::name);
        if (it == flag_names().end()) {
            std::vector<std::string> names;
            for (const FlagName &n : flag_names()) names.emplace_back(n.name);
            usage_error("--flag " + name + ": no such flag" + did_you_mean(name, names));
        }
        f.flags |= it->bit;
    }
    return f;
}

}  // namespace

int cmd_list(Context &ctx, Args args, Report &out) {
    const Filter filter = make_filter(ctx.options, args);
    auto tree = read_tree(ctx);
    ctx.damage = tree_damage(ctx, *tree, nullptr);
    daemon_control_init();
    add_context_block(out, ctx);
    if (ctx.options.unsupported) {
        Block &t = out.table("unsupported", {"tag"});
        for (std::string &tag : unsupported_tags())
            if (filter.passes(tag.c_str(), nullptr, nullptr)) t.rows.push_back({Value::str(std::move(tag))});
        return kExitOk;
    }
    const bool with_state = !ctx.options.state.empty();
    if (with_state) add_state_block(out, ctx.state);
    const bool all = ctx.options.all;
    std::vector<std::string> columns = {"index", "tag", "alias", "ext_id", "package", "binary",
                                        "flags"};
    if (with_state) columns.insert(columns.end(), {"may_run", "row", "read"});
    if (all) columns.push_back("loaded");
    Block &t = out.table("daemons", columns);
    for (int32_t i = 0, n = daemon_control_max(); i < n; ++i) {
        const dct_t *d = daemon_control_find_number(i);
        if (!d || !filter.passes(dct_tag(d), dct_alias(d), d)) continue;
        Row row = {Value::integer(dct_index(d)), Value::text_or_null(dct_tag(d)),
                   Value::text_or_null(dct_alias(d)), Value::integer(dct_ext_id(d)),
                   Value::text_or_null(dct_package(d)), Value::text_or_null(dct_binary(d)),
                   Value::words(flag_words(d->dc_flags))};
        if (with_state) {
            const PolicyReason why = policy_reason(d, ctx.state);
            row.push_back(Value::boolean(why.answer != 0));
            row.push_back(Value::integer(int64_t(why.row)));
            row.push_back(Value::words(read_words(why)));
        }
        if (all) row.push_back(Value::boolean(true));
        t.rows.push_back(std::move(row));
    }
    // Defined but refused for the running product: the tag alone, marked as not loaded.
    if (all)
        for (std::string &tag : unsupported_tags()) {
            if (!filter.passes(tag.c_str(), nullptr, nullptr)) continue;
            Row row = {Value::null(),   Value::str(std::move(tag)),
                       Value::null(),   Value::null(),
                       Value::null(),   Value::null(),
                       Value::words({})};
            if (with_state)
                row.insert(row.end(), {Value::boolean(false), Value::null(), Value::words({})});
            row.push_back(Value::boolean(false));
            t.rows.push_back(std::move(row));
        }
    return kExitOk;
}

}  // namespace dctl
