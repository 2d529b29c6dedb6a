// textDocument/completion: the elements that may stand where the cursor is,
// attribute words, products and permission names.
#include <string_view>
#include <vector>

#include "lsp/element_scan.h"
#include "lsp/handlers.h"
#include "lsp/manual_page.h"
#include "lsp/positions.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/product.h"

namespace dctl {

namespace {

// The protocol's kinds of completion item.
constexpr int kProperty = 10, kValue = 12, kKeyword = 14;

std::string first_sentence(const std::string &text) {
    size_t dot = text.find(". ");
    return dot == std::string::npos ? text : text.substr(0, dot + 1);
}

}  // namespace

json completion(Session &session, const json &params) {
    Document *d = session.documents.find(params);
    json items = json::array();
    if (!d) return items;
    Scan s = scan(d->text, cursor_offset(d->text, params));
    auto item = [&](std::string label, int kind, std::string detail) {
        json i = {{"label", std::move(label)}, {"kind", kind}};
        if (!detail.empty()) i["detail"] = std::move(detail);
        items.push_back(std::move(i));
    };
    bool require = open_in(s, "require-table");
    if (s.where == Scan::kTagName && s.closing) {
        if (!s.stack.empty()) item(s.stack.back(), kProperty, "");
    } else if (s.where == Scan::kTagName) {
        std::vector<std::string_view> tags;
        std::string inner;
        for (const std::string &t : s.stack)
            if (t == "daemon-entry" || t == "require-entry" || t == "daemon-table" ||
                t == "require-table")
                inner = t;
        if (inner == "daemon-entry") {
            tags = entry_tags(daemon_field_map, "daemon-entry", "daemon-table");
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
        for (std::string_view t : tags)
            item(std::string(t), kProperty,
                 first_sentence(element_text(t, inner.starts_with("require"))));
    } else if (s.where == Scan::kAttributes && !require) {
        item("hidden", kKeyword, "gives 0: not shown");
        item("exclude", kKeyword, "gives 2");
    } else if (s.where == Scan::kText && !s.stack.empty()) {
        const std::string &inner = s.stack.back();
        if (!require && (inner == "product" || inner == "init-product")) {
            for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i)
                if (p->name) item(p->name, kValue, p->desc ? p->desc : "");
        } else if (require && (inner == "name" || inner == "alias")) {
            const TreeAnalysis &tree = session.analysis;
            for (const Named &n : tree.permission_names(tree.analyse(*d)))
                item(n.value, kValue, place_text(n.place));
        }
    }
    return items;
}

}  // namespace dctl
