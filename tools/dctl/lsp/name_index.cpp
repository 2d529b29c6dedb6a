/*
 * Collects names and an outline while a walk reports elements opening and closing. An opening
 * entry is filed under its section, which is created at its first entry, and entry_ then points at
 * it. When child elements close, their text is recorded as a name and also fills in the entry
 * behind entry_, until that entry itself closes. The index member holds the result once the walk
 * is done.
 */
#include "lsp/name_index.h"

#include <algorithm>

namespace dctl {

namespace {
bool same_place(const Place &a, const Place &b) { return a.line == b.line && a.column == b.column; }
}  // namespace

bool is_daemon_name(NameKind k) {
    return k == NameKind::kDaemonTag || k == NameKind::kDaemonAlias ||
           k == NameKind::kDaemonReference;
}

// The section an entry stands in: the innermost of its kind around it.
OutlineItem *NameIndexer::section(const std::vector<Element> &stack, bool daemons) {
    std::string_view tag = daemons ? "daemon-table" : "require-table";
    auto it =
        std::find_if(stack.rbegin(), stack.rend(), [&](const Element &e) { return e.tag == tag; });
    if (it == stack.rend()) return nullptr;
    // Sections may share a tag, so an existing one is matched by its place, not by its name.
    for (OutlineItem &s : index.outline)
        if (same_place(s.place, it->place)) return &s;
    OutlineItem s;
    s.name = std::string(tag);
    s.place = it->place;
    index.outline.push_back(std::move(s));
    return &index.outline.back();
}

void NameIndexer::element_open(const Element &e, const std::vector<Element> &stack) {
    for (OutlineItem &s : index.outline)
        if (std::any_of(stack.begin(), stack.end(),
                        [&](const Element &o) { return same_place(o.place, s.place); }))
            s.last = e.place;
    if (entry_) entry_->last = e.place;
    bool daemon = e.in_daemons && e.tag == "daemon-entry";
    bool permission = e.in_require && e.tag == "require-entry";
    if (!daemon && !permission) return;
    OutlineItem *s = section(stack, daemon);
    if (!s) return;
    OutlineItem item;
    item.kind = daemon ? OutlineItem::kDaemon : OutlineItem::kPermission;
    item.place = item.last = e.place;
    s->children.push_back(std::move(item));
    // Taken after push_back, which may move the earlier entries. An empty tag has no children to
    // wait for, so entry_ is cleared.
    entry_ = e.empty_tag ? nullptr : &s->children.back();
}

void NameIndexer::element_close(const Element &e, const std::vector<Element> &stack) {
    if ((e.tag == "daemon-entry" || e.tag == "require-entry") && entry_ &&
        same_place(entry_->place, e.place)) {
        entry_ = nullptr;
        return;
    }
    if (stack.empty() || !e.text) return;
    // The top of the stack is read as the parent of e, so the walk must have popped e already.
    const std::string &parent = stack.back().tag;
    NameKind kind;
    if (e.in_daemons && parent == "daemon-entry" && e.tag == "name")
        kind = NameKind::kDaemonTag;
    else if (e.in_daemons && parent == "daemon-entry" && e.tag == "ui-name")
        kind = NameKind::kDaemonAlias;
    else if (e.in_daemons && parent == "daemon-entry" &&
             (e.tag == "dyndb-commit" || e.tag == "propagation-commit"))
        kind = NameKind::kDaemonReference;
    else if (e.in_require && parent == "require-entry" && e.tag == "name")
        kind = NameKind::kPermissionName;
    else if (e.in_require && parent == "require-entry" && e.tag == "alias")
        kind = NameKind::kPermissionAlias;
    else
        return;
    Named n{trimmed(*e.text), e.place};
    if (n.value.empty()) return;
    // The first non-empty name stays in the outline, while a later alias replaces an earlier one.
    if (entry_ && (kind == NameKind::kDaemonTag || kind == NameKind::kPermissionName) &&
        entry_->name.empty()) {
        entry_->name = n.value;
        entry_->name_place = n.place;
    }
    if (entry_ && (kind == NameKind::kDaemonAlias || kind == NameKind::kPermissionAlias))
        entry_->detail = n.value;
    // The move comes last because the entry copies from n above.
    index.names.push_back({kind, std::move(n)});
}

}  // namespace dctl
