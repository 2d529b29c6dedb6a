// dctl check: validates definition files and reports each problem at its place.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "checker/checker.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "tree/tree_reading.h"
#include "writers/sarif_writer.h"

namespace dctl {

namespace {

// "file:line:column: error: message", one line each; a warning that fails
// the check under --strict says so at its end.
std::string diagnostic_lines(const Block &b) {
    std::string out;
    for (const Row &r : b.rows) {
        out += r[0].text;
        if (r[1].number > 0)
            out += ":" + std::to_string(r[1].number) + ":" + std::to_string(r[2].number);
        out += ": " + r[3].text + ": " + r[4].text;
        if (r[3].text == "warning" && r[6].flag) out += " [--strict]";
        out += "\n";
    }
    return out;
}

std::string plural(int64_t n, const char *word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string summary_line(const Block &b) {
    std::string out = plural(b.fields[0].second.number, "file") +
                      " checked: " + plural(b.fields[1].second.number, "error") + ", " +
                      plural(b.fields[2].second.number, "warning");
    if (b.fields.size() > 3 && b.fields[3].second.flag && b.fields[2].second.number > 0)
        out += " (--strict: the warnings fail the check)";
    return out + "\n";
}

// The files of the tree that the arguments name (a directory of it stands for
// its files): checked with the rest of the tree, as the library loads them.
struct InTree {
    std::vector<std::pair<std::string, std::string>> files;  // key, as the argument spells it
    std::vector<std::string> dirs;                            // keys

    bool empty() const { return files.empty() && dirs.empty(); }
    // The spelling for a problem at key, or null when it is not among them.
    const std::string *holds(const std::string &key, const std::string &as_is) const {
        for (const auto &[k, shown] : files)
            if (k == key) return &shown;
        for (const std::string &d : dirs)
            if (key.starts_with(d + "/")) return &as_is;
        return nullptr;
    }
};

}  // namespace

int cmd_check(Context &ctx, Args args, Report &out) {
    Checker checker;
    std::vector<Diagnostic> found;
    size_t files = 0;
    // Below a root given, the paths the daemons name are those of that system.
    const bool paths_too = !ctx.options.root.empty() && !ctx.options.no_path_checks;
    if (args.empty()) {
        std::vector<TreePath> paths = definition_tree(ctx);
        check_tree(checker, paths);
        if (finds_no_file(paths)) checker.report_empty_tree(ctx.root);
        if (paths_too) {
            daemon_control_init();
            checker.check_paths(ctx.root, ctx.model);
        }
    }
    std::vector<TreePath> tree;
    std::vector<std::string> keys;
    if (!args.empty() && is_directory(ctx.root)) tree = definition_tree(ctx);
    for (const TreePath &p : tree) keys.push_back(path_key(p.path));
    InTree in_tree;
    std::vector<std::string> alone;
    for (const std::string &path : args) {
        std::string key = path_key(path);
        if (std::ranges::find(keys, key) != keys.end())
            in_tree.files.emplace_back(key, path);
        else if (is_directory(path) &&
                 std::ranges::any_of(keys, [&](const std::string &k) { return k.starts_with(key + "/"); }))
            in_tree.dirs.push_back(key);
        else
            alone.push_back(path);
    }
    if (!in_tree.empty()) {
        Checker whole;
        check_tree(whole, tree);
        if (paths_too) {
            daemon_control_init();
            whole.check_paths(ctx.root, ctx.model);
        }
        for (size_t i = 0; i < tree.size(); ++i)
            if (tree[i].severity != Severity::kNote && in_tree.holds(keys[i], tree[i].path)) ++files;
        for (Diagnostic d : whole.diagnostics().list()) {
            const std::string *shown = in_tree.holds(path_key(d.place.file), d.place.file);
            if (!shown) continue;
            d.place.file = *shown;
            found.push_back(std::move(d));
        }
    }
    for (const std::string &path : alone) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            checker.report_unreadable(path, std::string("cannot read: ") + std::strerror(errno));
        } else if (S_ISDIR(st.st_mode)) {
            std::vector<TreePath> paths = directory_tree(path);
            if (paths.empty())
                checker.report_unreadable(path, "no definition file (*.dml) in the directory");
            check_tree(checker, paths);
        } else if (std::string why = unreadable_because(path); !why.empty()) {
            checker.report_path(path, why, Severity::kError, Kind::kUnreadableFile);
        } else {
            checker.check_file(path);
        }
    }
    found.insert(found.end(), checker.diagnostics().list().begin(), checker.diagnostics().list().end());
    files += checker.files();
    auto count = [&](Severity sv) {
        return int64_t(std::ranges::count_if(found, [&](const Diagnostic &d) { return d.severity == sv; }));
    };
    const bool strict = ctx.options.strict;
    const int status =
        std::ranges::any_of(found, [&](const Diagnostic &d) { return fails_check(d, strict); })
            ? kExitFound
            : kExitOk;
    if (ctx.options.format == "sarif") {
        out.verbatim = render_sarif({&found, ctx.root, strict, status});
        return status;
    }
    Block &problems =
        out.table("problems", {"file", "line", "column", "severity", "message", "id", "fails"});
    problems.text_form = diagnostic_lines;
    for (const Diagnostic &d : found)
        problems.rows.push_back({Value::str(display_path(d.place.file)),
                                 d.place.line ? Value::integer(d.place.line) : Value::absent(),
                                 d.place.line ? Value::integer(d.place.column) : Value::absent(),
                                 Value::str(std::string(severity_word(d.severity))),
                                 Value::str(d.message),
                                 Value::str(std::string(kind_info(d.kind).id)),
                                 Value::boolean(fails_check(d, strict))});
    Block &summary = out.fields("summary");
    summary.text_heading = false;
    summary.text_form = summary_line;
    summary.fields.push_back({"files", Value::integer(int64_t(files))});
    summary.fields.push_back({"errors", Value::integer(count(Severity::kError))});
    summary.fields.push_back({"warnings", Value::integer(count(Severity::kWarning))});
    summary.fields.push_back({"strict", Value::boolean(strict)});
    summary.fields.push_back({"failed", Value::boolean(status != kExitOk)});
    // In the JSON form only: the text form of check is its problem lines.
    add_context_block(out, ctx);
    out.blocks.back().text_form = [](const Block &) { return std::string(); };
    return status;
}

}  // namespace dctl
