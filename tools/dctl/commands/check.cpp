// dctl check: validates definition files and reports each problem at its place.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "checker/checker.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "tree/tree_reading.h"

namespace dctl {

namespace {

// "file:line:column: error: message", one line each.
std::string diagnostic_lines(const Block &b) {
    std::string out;
    for (const Row &r : b.rows) {
        out += r[0].text;
        if (r[1].number > 0)
            out += ":" + std::to_string(r[1].number) + ":" + std::to_string(r[2].number);
        out += ": " + r[3].text + ": " + r[4].text + "\n";
    }
    return out;
}

std::string plural(int64_t n, const char *word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string summary_line(const Block &b) {
    return plural(b.fields[0].second.number, "file") +
           " checked: " + plural(b.fields[1].second.number, "error") + ", " +
           plural(b.fields[2].second.number, "warning") + "\n";
}

}  // namespace

int cmd_check(Context &ctx, Args args, Report &out) {
    Checker checker;
    if (args.empty()) {
        std::vector<TreePath> paths = definition_tree(ctx);
        check_tree(checker, paths);
        if (finds_no_file(paths)) checker.report_empty_tree(ctx.root);
    }
    for (const std::string &path : args) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            checker.report_unreadable(path, std::string("cannot read: ") + std::strerror(errno));
        } else if (S_ISDIR(st.st_mode)) {
            std::vector<TreePath> paths = directory_tree(path);
            if (paths.empty())
                checker.report_unreadable(path, "no definition file (*.dml) in the directory");
            check_tree(checker, paths);
        } else if (std::string why = unreadable_because(path); !why.empty()) {
            checker.report_path(path, why, false);
        } else {
            checker.check_file(path);
        }
    }
    const Diagnostics &diags = checker.diagnostics();
    Block &problems = out.table("problems", {"file", "line", "column", "severity", "message"});
    problems.text_form = diagnostic_lines;
    for (const Diagnostic &d : diags.list())
        problems.rows.push_back(
            {Value::str(display_path(d.place.file)),
             d.place.line ? Value::integer(d.place.line) : Value::absent(),
             d.place.line ? Value::integer(d.place.column) : Value::absent(),
             Value::str(std::string(severity_word(d.severity))), Value::str(d.message)});
    Block &summary = out.fields("summary");
    summary.text_heading = false;
    summary.text_form = summary_line;
    summary.fields.push_back({"files", Value::integer(int64_t(checker.files()))});
    summary.fields.push_back({"errors", Value::integer(int64_t(diags.errors()))});
    summary.fields.push_back({"warnings", Value::integer(int64_t(diags.warnings()))});
    // In the JSON form only: the text form of check is its problem lines.
    add_context_block(out, ctx);
    out.blocks.back().text_form = [](const Block &) { return std::string(); };
    return diags.errors() ? kExitFound : kExitOk;
}

}  // namespace dctl
