// dctl products: the products the product service knows, the running one marked.
#include "cli/commands.h"
#include "cli/failure.h"
#include "vorex/platform/product.h"

namespace dctl {

int cmd_products(Context &ctx, Args args, Report &out) {
    if (!args.empty()) usage_error("products takes no arguments");
    add_context_block(out, ctx);
    Block &t = out.table("products", {"id", "name", "description", "running"});
    for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i)
        t.rows.push_back({Value::integer(p->id), Value::text_or_null(p->name),
                          Value::text_or_null(p->desc), Value::boolean(p->id == ctx.model)});
    return kExitOk;
}

}  // namespace dctl
