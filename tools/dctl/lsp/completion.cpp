// textDocument/completion: what may stand where the cursor is, as the library
// reads it there: the elements of that place (inside <init-passthru> only its
// own), the closing tag, attribute words, and in a text the products, daemon
// tags, constants or permission names it takes. Each item replaces the word
// being typed; an element comes with its closing tag.
#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "lsp/element_scan.h"
#include "lsp/handlers.h"
#include "lsp/manual_page.h"
#include "lsp/positions.h"
#include "checker/require_rules.h"
#include "checker/reserved_probe.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/product.h"

namespace dctl {

namespace {

// The protocol's kinds of completion item.
constexpr int kProperty = 10, kValue = 12, kKeyword = 14, kConstant = 21;
constexpr int kSnippet = 2;

constexpr std::string_view kGroup = "init-passthru";
constexpr std::string_view kGroupMembers[] = {"init-product", "init-line"};
// Texts that name a daemon by its tag.
constexpr std::string_view kDaemonTagTexts[] = {"dyndb-commit", "propagation-commit"};

std::string first_sentence(const std::string &text) {
    size_t dot = text.find(". ");
    return dot == std::string::npos ? text : text.substr(0, dot + 1);
}

bool word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
}

// The innermost element of the stack that decides what may stand inside.
std::string context_of(const Scan &s) {
    std::string inner;
    for (const std::string &t : s.stack)
        if (t == "daemon-entry" || t == "require-entry" || t == "daemon-table" || t == "require-table" ||
            (t == kGroup && inner == "daemon-entry"))
            inner = t;
    return inner;
}

// Elements without content: the flags, and the ones read as an attribute word.
bool written_empty(std::string_view tag, bool require) {
    const field_map_t *map = require ? require_field_map : daemon_field_map;
    field_handler_t h = closing_handler(map, tag);
    return h && (h == parse_flags || (!require && h == closing_handler(daemon_field_map, "restart")));
}

// The reserved daemon constants, as the library answers for each identifier.
const std::vector<std::pair<std::string, int>> &reserved_constants() {
    static const std::vector<std::pair<std::string, int>> list = [] {
        std::vector<std::pair<std::string, int>> out;
        for (const ext_id_map_t *row = vorex_ext_id_map; row->name; ++row) {
            std::string_view name = row->name;
            if (!name.starts_with("EXT_DAE_")) continue;
            std::string constant = "DAE_" + std::string(name.substr(8));
            ReservedAnswer r = reserved_constant(constant);
            if (r.index) out.emplace_back(constant, *r.index);
        }
        std::sort(out.begin(), out.end(), [](auto &a, auto &b) { return a.second < b.second; });
        return out;
    }();
    return list;
}

}  // namespace

json completion(Session &session, const json &params) {
    Document *d = session.documents.find(params);
    json items = json::array();
    if (!d) return items;
    const size_t at = cursor_offset(d->text, params);
    Scan s = scan(d->text, at);
    // The word being typed: every item's edit replaces it. A tag name written
    // over, its tag already ended, is replaced whole and gets no second end.
    size_t from = at, to = at;
    while (from > 0 && word_char(d->text[from - 1])) --from;
    while (to < d->text.size() && word_char(d->text[to])) ++to;
    const size_t next = d->text.find_first_of("<>", to);
    const bool ended = s.where == Scan::kTagName && next != std::string::npos && d->text[next] == '>';
    const json range = offsets_range(d->text, from, ended ? to : at);
    auto item = [&](std::string label, int kind, std::string detail, std::string text, bool snippet = false) {
        json i = {{"label", label}, {"kind", kind}, {"textEdit", {{"range", range}, {"newText", std::move(text)}}}};
        if (!detail.empty()) i["detail"] = std::move(detail);
        if (snippet) i["insertTextFormat"] = kSnippet;
        // Editors filter by this; the typed word is all that the edit replaces.
        i["filterText"] = std::move(label);
        items.push_back(std::move(i));
    };
    const bool require = open_in(s, "require-table");
    const bool snippets = session.client.snippets;
    auto element = [&](std::string_view tag, std::string detail) {
        std::string t(tag);
        if (ended)
            item(t, kProperty, std::move(detail), t);
        else if (written_empty(tag, require))
            item(t, kProperty, std::move(detail), t + "/>");
        else if (snippets)
            item(t, kProperty, std::move(detail), t + ">$0</" + t + ">", true);
        else
            item(t, kProperty, std::move(detail), t + "></" + t + ">");
    };
    if (s.where == Scan::kTagName && s.closing) {
        if (!s.stack.empty()) item(s.stack.back(), kProperty, "", s.stack.back() + (ended ? "" : ">"));
    } else if (s.where == Scan::kTagName) {
        std::vector<std::string_view> tags;
        const std::string inner = context_of(s);
        if (inner == kGroup) {
            tags.assign(std::begin(kGroupMembers), std::end(kGroupMembers));
        } else if (inner == "daemon-entry") {
            for (std::string_view t : entry_tags(daemon_field_map, "daemon-entry", "daemon-table"))
                if (std::ranges::find(kGroupMembers, t) == std::end(kGroupMembers)) tags.push_back(t);
        } else if (inner == "require-entry") {
            tags = entry_tags(require_field_map, "require-entry", "require-table");
        } else if (inner == "daemon-table") {
            tags = {"daemon-entry"};
            for (std::string_view t : file_default_tags()) tags.push_back(t);
        } else if (inner == "require-table") {
            tags = {"require-entry"};
        } else {
            tags = {"daemon-table", "require-table"};
        }
        for (std::string_view t : tags) element(t, first_sentence(element_text(t, inner.starts_with("require"))));
        // The element open here ends with its closing tag.
        if (!s.stack.empty() && s.tag.empty())
            item("/" + s.stack.back(), kProperty, "", "/" + s.stack.back() + ">");
    } else if (s.where == Scan::kAttributes && !require) {
        item("hidden", kKeyword, "gives 0: not shown", "hidden");
        item("exclude", kKeyword, "gives 2", "exclude");
    } else if (s.where == Scan::kText && !s.stack.empty()) {
        const std::string &inner = s.stack.back();
        const bool in_entry = open_in(s, require ? "require-entry" : "daemon-entry");
        if (!require && (inner == "product" || inner == "init-product")) {
            for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i)
                if (p->name) item(p->name, kValue, p->desc ? p->desc : "", p->name);
        } else if (!require && in_entry && std::ranges::find(kDaemonTagTexts, inner) != std::end(kDaemonTagTexts)) {
            std::shared_ptr<const Analysis> a = session.analysis.analyse(*d);
            std::vector<std::string> seen;
            for (const std::shared_ptr<const NameIndex> &index : a->names)
                for (const NameUse &u : index->names)
                    if (u.kind == NameKind::kDaemonTag && std::ranges::find(seen, u.name.value) == seen.end()) {
                        seen.push_back(u.name.value);
                        item(u.name.value, kValue, place_text(u.name.place), u.name.value);
                    }
        } else if (!require && in_entry && inner == "constant") {
            for (const auto &[constant, index] : reserved_constants())
                item(constant, kConstant, "reserved: index " + std::to_string(index), constant);
        } else if (!require && in_entry && inner == "external-id") {
            for (const ext_id_map_t *row = vorex_ext_id_map; row->name; ++row)
                item(row->name, kConstant, std::to_string(row->id), row->name);
        } else if (require && in_entry && inner == "constant") {
            for (std::string_view c : permission_constant_names())
                item(std::string(c), kConstant, "", std::string(c));
        } else if (require && (inner == "name" || inner == "alias")) {
            std::shared_ptr<const Analysis> a = session.analysis.analyse(*d);
            for (const Named &n : permission_names(*a)) item(n.value, kValue, place_text(n.place), n.value);
        }
    }
    return items;
}

}  // namespace dctl
