/*
 * Turns parsed options into the settings in force for the process. make_context fills a Context
 * and at the same time pushes model, state, root and override directory into the library and
 * platform, so it has to run before tables are loaded. Bad values leave through usage_error, with
 * the nearest known name offered for a misspelt product. The remaining functions format products,
 * damage and the context block for reports.
 */
#include "cli/context.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "checker/diagnostics.h"
#include "cli/failure.h"
#include "cli/nearest_name.h"
#include "tree/definition_tree.h"
#include "tree/state_keys.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"
#include "vorex/platform/product.h"

namespace dctl {

namespace {

// One bit per product, eight to a byte, so valid numbers run from 0 to kProductIds - 1.
constexpr uint32_t kProductIds = DCT_PRODUCT_BITMAP_SIZE * 8;

// Run from the build tree, the shipped sample tree; otherwise the system root.
std::string default_root() {
#if defined(DCTL_SAMPLE_ROOT) && defined(DCTL_BUILD_DIR)
    char exe[4096];
    // readlink adds no terminator; the spare byte leaves room for the one written below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        // The closing slash keeps a sibling directory such as build2 from passing for build.
        std::string build = std::string(DCTL_BUILD_DIR) + "/";
        if (std::strncmp(exe, build.c_str(), build.size()) == 0 && is_directory(DCTL_SAMPLE_ROOT))
            return DCTL_SAMPLE_ROOT;
    }
#endif
    return "/";
}

}  // namespace

uint32_t product_id(const std::string &text, std::string_view option) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // strtoull reports overflow through ERANGE and leaves errno alone on success, so a stale
        // value has to be cleared first.
        errno = 0;
        unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
        if (errno == ERANGE || v >= kProductIds)
            usage_error(std::string(option) + ": " + text + " is not a model number (0 to " +
                        std::to_string(kProductIds - 1) + ")");
        return uint32_t(v);
    }
    const product_info_t *p = product_info_by_name_or_desc(text.c_str());
    if (!p) {
        std::vector<std::string> names;
        for (size_t i = 0; const product_info_t *q = product_info_at(i); ++i)
            if (q->name) names.emplace_back(q->name);
        usage_error(std::string(option) + ": no product is named '" + text + "'" +
                    did_you_mean(text, names) + " (see dctl products)");
    }
    return p->id;
}

std::string damage_text(const DamageLine &d) {
    return d.place.file.empty() ? d.message : place_text(d.place) + ": " + d.message;
}

Context make_context(const Options &options) {
    Context ctx;
    ctx.options = options;
    // A root given as "t/" must not make the library build "t//var/run/...".
    ctx.root = display_path(options.root.empty() ? default_root() : options.root);
    while (ctx.root.size() > 1 && ctx.root.back() == '/') ctx.root.pop_back();
    // Set before the model is read back, so ctx.model reflects the choice; without --model the
    // platform's own answer stands.
    if (!options.model.empty()) product_info_set_model(product_id(options.model, "--model"));
    ctx.model = product_model_or_base_model();
    if (!options.state.empty()) ctx.state = parse_state(options.state);
    chassis_state_set(&ctx.state);
    path_set_kestova_prefix(ctx.root.c_str());
    if (!options.dir.empty()) {
        // The library puts the root in front of the override directory as it does of the others.
        if (options.dir[0] != '/')
            usage_error("--dir " + options.dir +
                        ": the override directory is a path below the root, from its top (--dir /" +
                        options.dir + ")");
        // A missing root is not reported here; only an existing one can show that the override
        // directory is absent.
        if (is_directory(ctx.root) && !is_directory(ctx.root + options.dir))
            usage_error("--dir " + options.dir + ": no such directory below the root " + ctx.root);
        if (!dct_set_daemon_control_path(options.dir.c_str())) fail("out of memory");
    }
    return ctx;
}

std::string product_name(uint32_t id) {
    // A row that matches but has no name does not count, and the number is returned instead.
    for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i)
        if (p->id == id && p->name) return p->name;
    return std::to_string(id);
}

void add_context_block(Report &report, const Context &ctx) {
    Block &b = report.fields("context");
    b.text_heading = false;
    b.fields.push_back({"root", Value::str(ctx.root)});
    if (!ctx.options.dir.empty()) b.fields.push_back({"override_dir", Value::str(ctx.options.dir)});
    b.fields.push_back({"model", Value::integer(ctx.model)});
    b.fields.push_back({"product", Value::str(product_name(ctx.model))});
}

}  // namespace dctl
