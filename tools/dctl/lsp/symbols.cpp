// textDocument/documentSymbol and workspace/symbol: the outline of a file
// (its sections, each daemon entry by tag with its alias, each permission
// entry) and the daemons and permissions of the trees by name.
#include <algorithm>
#include <cctype>

#include "lsp/handlers.h"
#include "lsp/positions.h"

namespace dctl {

namespace {

// The protocol's symbol kinds, as the outline uses them.
constexpr int kModule = 2;
constexpr int kClass = 5;
constexpr int kKey = 20;

int symbol_kind(OutlineItem::Kind k) {
    switch (k) {
        case OutlineItem::kSection:
            return kModule;
        case OutlineItem::kDaemon:
            return kClass;
        case OutlineItem::kPermission:
            return kKey;
    }
    return kModule;
}

// From the opening tag to the end of the closing tag after the last element inside.
json item_range(std::string_view text, const OutlineItem &item, std::string_view tag) {
    size_t begin = place_offset(text, item.place);
    size_t close = text.find("</" + std::string(tag), place_offset(text, item.last));
    size_t end = close == std::string_view::npos ? text.size() : text.find('>', close);
    end = end == std::string_view::npos ? text.size() : end + 1;
    return offsets_range(text, begin, end);
}

json document_symbol(std::string_view text, const OutlineItem &item) {
    std::string_view tag = item.kind == OutlineItem::kSection  ? std::string_view(item.name)
                           : item.kind == OutlineItem::kDaemon ? "daemon-entry"
                                                               : "require-entry";
    json range = item_range(text, item, tag);
    json selection = item.name_place.line ? value_range(text, item.name_place, item.name)
                                          : place_range(text, item.place);
    json s = {{"name", item.name.empty() ? "<" + std::string(tag) + ">" : item.name},
              {"kind", symbol_kind(item.kind)},
              {"range", range},
              {"selectionRange", selection}};
    if (!item.detail.empty()) s["detail"] = item.detail;
    if (item.kind == OutlineItem::kSection) {
        json children = json::array();
        for (const OutlineItem &c : item.children) children.push_back(document_symbol(text, c));
        s["children"] = std::move(children);
    }
    return s;
}

// Every character of the query in order, in any case, as editors filter.
bool matches(std::string_view name, std::string_view query) {
    size_t at = 0;
    for (char q : query) {
        auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
        while (at < name.size() && lower(name[at]) != lower(q)) ++at;
        if (at == name.size()) return false;
        ++at;
    }
    return true;
}

}  // namespace

json document_symbols(Session &session, const json &params) {
    Document *d = session.documents.find(params);
    if (!d) return nullptr;
    std::shared_ptr<const Analysis> a = session.analysis.analyse(*d);
    json out = json::array();
    for (size_t i = 0; i < a->files.size(); ++i)
        if (a->canonicals[i] == d->canonical)
            for (const OutlineItem &s : a->names[i]->outline)
                out.push_back(document_symbol(d->text, s));
    return out;
}

json workspace_symbols(Session &session, const json &params) {
    std::string query = params.value("query", "");
    json out = json::array();
    for (const std::shared_ptr<const Analysis> &a : session.analysis.workspace_trees()) {
        for (size_t i = 0; i < a->files.size(); ++i) {
            std::string text;
            bool read = false;
            for (const OutlineItem &s : a->names[i]->outline)
                for (const OutlineItem &e : s.children) {
                    if (e.name.empty() || !matches(e.name, query)) continue;
                    if (!read) text = session.documents.text_of(a->files[i]), read = true;
                    out.push_back({{"name", e.name},
                                   {"kind", symbol_kind(e.kind)},
                                   {"containerName", s.name},
                                   {"location",
                                    {{"uri", session.documents.uri_of(a->files[i])},
                                     {"range", value_range(text, e.name_place, e.name)}}}});
                }
        }
    }
    return out;
}

// Each section and entry folds from its opening tag to its closing tag.
json folding_ranges(Session &session, const json &params) {
    Document *d = session.documents.find(params);
    if (!d) return nullptr;
    std::shared_ptr<const Analysis> a = session.analysis.analyse(*d);
    json out = json::array();
    auto fold = [&](const OutlineItem &item, std::string_view tag) {
        json r = item_range(d->text, item, tag);
        if (r["start"]["line"] != r["end"]["line"])
            out.push_back({{"startLine", r["start"]["line"]}, {"endLine", r["end"]["line"]}});
    };
    for (size_t i = 0; i < a->files.size(); ++i)
        if (a->canonicals[i] == d->canonical)
            for (const OutlineItem &s : a->names[i]->outline) {
                fold(s, s.name);
                for (const OutlineItem &e : s.children)
                    fold(e, e.kind == OutlineItem::kDaemon ? "daemon-entry" : "require-entry");
            }
    return out;
}

}  // namespace dctl
