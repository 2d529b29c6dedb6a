#include "context.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "failure.h"
#include "reader/definition_walk.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"
#include "vorex/platform/product.h"

namespace dctl {

namespace {

constexpr uint32_t kProductIds = DCT_PRODUCT_BITMAP_SIZE * 8;

bool is_directory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Run from the build tree, the shipped sample tree; otherwise the system root.
std::string default_root() {
#if defined(DCTL_SAMPLE_ROOT) && defined(DCTL_BUILD_DIR)
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string build = std::string(DCTL_BUILD_DIR) + "/";
        if (std::strncmp(exe, build.c_str(), build.size()) == 0 && is_directory(DCTL_SAMPLE_ROOT))
            return DCTL_SAMPLE_ROOT;
    }
#endif
    return "/";
}

uint32_t parse_model(const std::string &text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        errno = 0;
        unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
        if (errno == ERANGE || v >= kProductIds)
            usage_error("--model: " + text + " is not a model number (0 to " +
                        std::to_string(kProductIds - 1) + ")");
        return uint32_t(v);
    }
    const product_info_t *p = product_info_by_name_or_desc(text.c_str());
    if (!p) usage_error("--model: no product is named '" + text + "'");
    return p->id;
}

}  // namespace

Context make_context(const Options &options) {
    Context ctx;
    ctx.options = options;
    ctx.root = options.root.empty() ? default_root() : options.root;
    if (!options.model.empty()) product_info_set_model(parse_model(options.model));
    ctx.model = product_model_or_base_model();
    if (!options.state.empty()) ctx.state = parse_state(options.state);
    chassis_state_set(&ctx.state);
    path_set_kestova_prefix(ctx.root.c_str());
    if (!options.dir.empty() && !dct_set_daemon_control_path(options.dir.c_str()))
        fail("out of memory");
    return ctx;
}

std::vector<std::string> definition_files(const Context &ctx) {
    if (!is_directory(ctx.root)) fail("install prefix " + ctx.root + ": no such directory");
    // The loaders' own walk, so the files come in the order they read them.
    struct Collect final : vorex::reader::DefinitionFiles {
        std::vector<std::string> files, tried;
        std::string unreadable;
        bool any_directory = false;
        void file(const char *path) override { files.emplace_back(path); }
        void directory(const char *path, int error) override {
            tried.emplace_back(path);
            if (error == 0)
                any_directory = true;
            else if (error != ENOENT && error != ENOTDIR && unreadable.empty())
                unreadable = "cannot read definition directory " + std::string(path) + ": " + std::strerror(error);
        }
    } walk;
    vorex::reader::walk_definition_files(walk);
    if (!walk.unreadable.empty()) fail(walk.unreadable);
    if (!walk.any_directory) {
        std::string list;
        for (const std::string &t : walk.tried) list += (list.empty() ? "" : ", ") + t;
        fail("no definition directory under " + ctx.root + " (looked for " + list + ")");
    }
    if (walk.files.empty()) fail("no definition file (*.dml) under " + ctx.root);
    for (const std::string &f : walk.files)
        if (access(f.c_str(), R_OK) != 0) fail("cannot read " + f + ": " + std::strerror(errno));
    return walk.files;
}

std::string product_name(uint32_t id) {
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
