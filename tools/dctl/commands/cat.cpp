// dctl cat: a daemon's entry as written, after the place it comes from and the
// per-file defaults that apply to it.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "cli/failure.h"
#include "tree/daemon_lookup.h"
#include "writers/text_table.h"

namespace dctl {

namespace {

constexpr size_t kMaxEntry = size_t(1) << 20;

bool tag_at(std::string_view text, size_t i, std::string_view tag) {
    if (text.substr(i, tag.size()) != tag) return false;
    if (i + tag.size() >= text.size()) return false;
    const char c = text[i + tag.size()];
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// From the entry's opening tag to the end of its closing tag, nested entries
// counted; to the end of the file when it is never closed.
std::string entry_text(const Place &at) {
    std::ifstream in(at.file, std::ios::binary);
    if (!in) return {};
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    size_t start = 0;
    for (uint32_t line = 1; line < at.line && start != std::string::npos; ++line) {
        start = text.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos || at.column == 0) return {};
    const size_t line_start = start;
    start += at.column - 1;
    if (start >= text.size()) return {};
    const size_t begin =
        text.find_first_not_of(" \t", line_start) == start ? line_start : start;  // keep the indent
    int depth = 0;
    size_t end = text.size();
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] != '<') continue;
        if (tag_at(text, i, "<daemon-entry")) {
            ++depth;
        } else if (tag_at(text, i, "</daemon-entry") && --depth == 0) {
            size_t close = text.find('>', i);
            end = close == std::string::npos ? text.size() : close + 1;
            break;
        }
    }
    return text.substr(begin, std::min(end - begin, kMaxEntry));
}

std::string entry_lines(const Block &b) {
    // Only the kept entry is listed when there is one; otherwise every
    // definition, none loaded.
    std::string out;
    for (const Row &r : b.rows) {
        if (!out.empty()) out += "\n";
        out += "# " + r[0].text + ":" + std::to_string(r[1].number);
        out += r[3].flag ? "\n" : " (not loaded)\n";
        for (const std::string &d : r[5].items) out += "# " + text_escape(d) + "\n";
        out += r[4].text;
        if (!r[4].text.empty() && r[4].text.back() != '\n') out += "\n";
    }
    return out;
}

}  // namespace

int cmd_cat(Context &ctx, Args args, Report &out) {
    if (args.size() != 1) usage_error("cat needs one daemon name or index");
    const auto [d, tree] = look_up_daemon(ctx, args[0]);
    const std::string tag = d && d->dc_tag ? d->dc_tag : args[0];
    std::vector<DaemonDefinition> defs = definitions_of(*tree, tag);
    if (defs.empty()) no_such_daemon(args[0], *tree);
    const DaemonDefinition *kept = d ? kept_definition(defs, ctx.model, d) : nullptr;
    // In text the entries alone, as a file would hold them.
    add_context_block(out, ctx);
    out.blocks.back().text_form = [](const Block &) { return std::string(); };
    Block &t = out.table("entries", {"file", "line", "column", "kept", "text", "defaults"});
    t.text_heading = false;
    t.text_form = entry_lines;
    for (const DaemonDefinition &def : defs) {
        if (kept && &def != kept) continue;
        std::vector<std::string> defaults;
        for (const auto &[element, value] : def.defaults)
            defaults.push_back("<" + element + ">" + value.value + "</" + element + "> (" +
                               place_text(value.place) + ")");
        t.rows.push_back({Value::str(display_path(def.entry.file)), Value::integer(def.entry.line),
                          Value::integer(def.entry.column), Value::boolean(&def == kept),
                          Value::str(entry_text(def.entry)), Value::lines(defaults)});
    }
    return d ? kExitOk : kExitFound;
}

}  // namespace dctl
