// dctl files: the read plan of each table, as the loaders walk the tree: the
// definition directories, the files in the order they are read with what each
// gives, and the names passed over with the reason.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "checker/diagnostics.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "reader/definition_walk.h"
#include "tree/read_plan.h"
#include "tree/tree_damage.h"
#include "tree/tree_reading.h"

namespace dctl {

namespace {

std::string directory_state(int error) {
    if (error == 0) return "read";
    if (error == ENOENT || error == ENOTDIR) return "not there";
    return std::string("cannot be opened: ") + std::strerror(error) +
           (vorex::reader::error_skips_file(error) ? "" : "; the load fails whole");
}

// The names of the entries whose place is in file, as the tree reading saw them.
template <class Items, class Name>
std::vector<std::string> given_by(const std::string &file, const Items &items, Name name) {
    std::vector<std::string> out;
    const std::string shown = display_path(file);
    for (const auto &item : items)
        if (auto n = name(item); n && display_path(item.place.file) == shown) out.push_back(*n);
    return out;
}

}  // namespace

int cmd_files(Context &ctx, Args args, Report &out) {
    if (!args.empty()) usage_error("files takes no arguments");
    auto tree = read_tree(ctx);
    ctx.damage = tree_damage(ctx, *tree, nullptr);
    const ReadPlan daemons = read_plan(PlanTable::kDaemons);
    const ReadPlan permissions = read_plan(PlanTable::kPermissions);
    add_context_block(out, ctx);

    Block &dirs = out.table("directories", {"order", "directory", "state"});
    for (size_t i = 0; i < daemons.directories.size(); ++i) {
        const PlanDirectory &d = daemons.directories[i];
        dirs.rows.push_back({Value::integer(int64_t(i + 1)), Value::str(display_path(d.path)),
                             Value::str(directory_state(d.error))});
    }

    const uint32_t model = ctx.model;
    const auto daemon_tag = [model](const DaemonDefinition &d) {
        return d.admits(model) ? std::optional<std::string>(d.tag) : std::nullopt;
    };
    Block &dfiles = out.table("daemon_files", {"order", "file", "daemons"});
    for (size_t i = 0; i < daemons.files.size(); ++i) {
        const PlanFile &f = daemons.files[i];
        dfiles.rows.push_back(
            {Value::integer(int64_t(i + 1)), Value::str(display_path(f.path)),
             Value::words(given_by(f.path, tree->checker.daemon_definitions(), daemon_tag))});
    }
    const std::vector<Named> rows = tree->checker.permission_names();
    const auto row_name = [](const Named &n) { return std::optional<std::string>(n.value); };
    Block &pfiles = out.table("permission_files", {"order", "file", "permissions"});
    for (size_t i = 0; i < permissions.files.size(); ++i) {
        const PlanFile &f = permissions.files[i];
        pfiles.rows.push_back({Value::integer(int64_t(i + 1)), Value::str(display_path(f.path)),
                               Value::words(given_by(f.path, rows, row_name))});
    }

    // A name both loads pass over for one reason is one row for both tables.
    Block &passed = out.table("passed_over", {"path", "tables", "reason", "why", "detail"});
    auto add_passed = [&](const PassedName &p, std::vector<std::string> tables) {
        passed.rows.push_back(
            {Value::str(display_path(p.path)), Value::words(std::move(tables)),
             Value::str(std::string(pass_reason_word(p.reason))),
             Value::str(std::string(pass_reason_text(p.reason))),
             p.detail.empty() ? Value::null() : Value::str(display_path(p.detail))});
    };
    for (const PassedName &p : daemons.passed_over) {
        const bool both = std::ranges::any_of(permissions.passed_over, [&](const PassedName &q) {
            return q.path == p.path && q.reason == p.reason;
        });
        add_passed(p, both ? std::vector<std::string>{"daemons", "permissions"}
                           : std::vector<std::string>{"daemons"});
    }
    for (const PassedName &p : permissions.passed_over)
        if (std::ranges::none_of(daemons.passed_over, [&](const PassedName &q) {
                return q.path == p.path && q.reason == p.reason;
            }))
            add_passed(p, {"permissions"});
    // Names passed over come as the directories list them, an order of no
    // meaning to a load: by path, so that one tree reads alike everywhere.
    std::ranges::stable_sort(passed.rows, {}, [](const Row &r) { return r[0].text; });
    return kExitOk;
}

}  // namespace dctl
