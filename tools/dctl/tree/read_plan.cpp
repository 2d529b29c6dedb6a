/*
 * Turns the library's own walk over the definition files into a ReadPlan. Planner takes the walk's
 * callbacks and puts each item into one of three lists: files read, directories met, or names
 * passed over. The lists draw their numbers from one counter, so merging them by order gives the
 * walk back. read_plan covers the directory list in force and directory_plan a single directory,
 * and both leave the verdict on a path to readable_definition. The table near the end gives each
 * reason its text and its word.
 */
#include "tree/read_plan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "daemon/admission_rules.h"
#include "reader/definition_walk.h"

namespace dctl {

namespace {

using vorex::reader::PassedOver;

// Adds a slash only where dir does not end in one: "defs/" and "a.dml" give "defs/a.dml". An empty
// dir gives "/a.dml", a path from the root.
std::string joined_path(const char *dir, const char *name) {
    std::string p = dir;
    if (p.empty() || p.back() != '/') p += '/';
    return p + name;
}

// A file that a call failed on: skipped, or the end of the whole load, by the
// library's own rule.
PassReason unread_reason(int error) {
    return vorex::reader::error_skips_file(error) ? PassReason::kUnreadable
                                                  : PassReason::kFailsLoad;
}

// The switch has no default, so a compiler can warn when PassedOver gains a value. kShadowed
// leaves it by break, and the return after it also covers a value outside the enum.
PassReason reason_of(PassedOver why) {
    switch (why) {
        case PassedOver::kHidden:
            return PassReason::kHidden;
        case PassedOver::kNotDml:
            return PassReason::kNotDml;
        case PassedOver::kShadowed:
            break;
    }
    return PassReason::kShadowed;
}

class Planner final : public vorex::reader::DefinitionFiles {
  public:
    // The plan is held by reference and filled during the walk, so it must outlive the planner.
    Planner(ReadPlan &plan, bool ask_hook) : plan_(plan), ask_hook_(ask_hook) {}

    void file(const char *path) override {
        PassReason reason;
        std::string detail;
        if (readable_definition(path, reason, detail)) {
            plan_.files.push_back({path, next_++});
        } else {
            // reason is read only on this branch, where readable_definition has set it. Both
            // branches advance next_, so a path takes exactly one place.
            plan_.passed_over.push_back({path, reason, std::move(detail), next_++});
        }
    }
    void directory(const char *path, int error) override {
        plan_.directories.push_back({path, error, next_++});
    }
    // The walk's stat found no file: errno still says why.
    void missing(const char *path) override {
        // Copied before anything else runs, since the allocations below may change errno.
        const int error = errno;
        // These errors mean that the target is not there, and zero means that no cause was left,
        // which counts the same. Another error, such as EACCES, goes to unread_reason and keeps
        // the system's words.
        if (error == ENOENT || error == ENOTDIR || error == 0)
            plan_.passed_over.push_back(
                {path, PassReason::kNotRegular, "a dangling link", next_++});
        else
            plan_.passed_over.push_back(
                {path, unread_reason(error), std::strerror(error), next_++});
    }
    bool skip_fixed(const char *path) override {
        // ask_hook_ comes first, so the hook is not called at all for the permissions table or a
        // plain directory.
        if (!ask_hook_ || !vorex::daemon::fixed_file_skipped()) return false;
        plan_.passed_over.push_back({path, PassReason::kHookSkipped, {}, next_++});
        return true;
    }
    void passed_over(const char *dir, const char *name, PassedOver why) override {
        std::string detail;
        // The one that shadows it: read, or left out by the hook.
        if (why == PassedOver::kShadowed) detail = "by " + taken(name);
        plan_.passed_over.push_back(
            {joined_path(dir, name), reason_of(why), std::move(detail), next_++});
    }

  private:
    // Finds the path whose last component is name. The slash test keeps "mybase.dml" from matching
    // "base.dml": in "/a/base.dml", 11 characters less 8 less 1 gives index 2, which is a slash.
    // The length test must come first, or that index would wrap below zero.
    std::string taken(std::string_view name) const {
        auto named = [&](const std::string &path) {
            return path.size() > name.size() && path.ends_with(name) &&
                   path[path.size() - name.size() - 1] == '/';
        };
        for (const PlanFile &f : plan_.files)
            if (named(f.path)) return f.path;
        // Shadowed entries are left out, so a third base.dml names the first one and not the
        // second, which was itself shadowed.
        for (const PassedName &p : plan_.passed_over)
            if (p.reason != PassReason::kShadowed && named(p.path)) return p.path;
        return std::string(name);
    }

    ReadPlan &plan_;
    bool ask_hook_;
    size_t next_ = 0;  // the place in the walk of the next item
};

}  // namespace

// reason and detail are written only when the result is false; on success they keep what the
// caller had in them. stat follows links, so a link to a regular file passes.
bool readable_definition(const std::string &path, PassReason &reason, std::string &detail) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        reason = unread_reason(errno);
        detail = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = PassReason::kNotRegular;
        // With links followed, and regular files already excluded, only character and block
        // devices are left for the last case.
        detail = S_ISDIR(st.st_mode)    ? "a directory"
                 : S_ISFIFO(st.st_mode) ? "a FIFO"
                 : S_ISSOCK(st.st_mode) ? "a socket"
                                        : "a device";
        return false;
    }
    // Asked after the type, so a directory without read permission is still reported as a
    // directory.
    if (access(path.c_str(), R_OK) != 0) {
        reason = PassReason::kUnreadable;
        detail = std::strerror(errno);
        return false;
    }
    return true;
}

ReadPlan read_plan(PlanTable table) {
    ReadPlan plan;
    plan.table = table;
    Planner planner(plan, table == PlanTable::kDaemons);
    vorex::reader::walk_definition_files(planner);
    return plan;
}

ReadPlan directory_plan(const std::string &dir) {
    ReadPlan plan;
    // plan.table keeps its default here, kDaemons, whatever the directory holds.
    Planner planner(plan, false);
    vorex::reader::walk_definition_directory(dir.c_str(), planner);
    return plan;
}

// clang-format off
struct ReasonRow { PassReason reason; std::string_view word, text; };
// Both lookups below search this table, and a PassReason without a row would print as empty text.
constexpr ReasonRow kReasons[] = {
    /* reason                   word            text */
    {PassReason::kShadowed,    "shadowed",     "shadowed by the one of an earlier directory"},
    {PassReason::kNotDml,      "not-dml",      "the name does not end in \".dml\""},
    {PassReason::kHidden,      "hidden",       "the name begins with \".\""},
    {PassReason::kNotRegular,  "not-regular",  "not a regular file"},
    {PassReason::kUnreadable,  "unreadable",   "cannot be read"},
    {PassReason::kHookSkipped, "hook-skipped", "skipped by the platform hook ui_hook_skip_daemon_table"},
    {PassReason::kFailsLoad,   "fails-load",   "an I/O error: the load of the table fails whole"},
};
// clang-format on

std::string_view pass_reason_text(PassReason r) {
    for (const ReasonRow &row : kReasons)
        if (row.reason == r) return row.text;
    return {};
}

std::string_view pass_reason_word(PassReason r) {
    for (const ReasonRow &row : kReasons)
        if (row.reason == r) return row.word;
    return {};
}

}  // namespace dctl
