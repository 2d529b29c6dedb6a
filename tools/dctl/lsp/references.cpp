// textDocument/references and textDocument/rename: every place of the trees'
// files where the daemon tag, daemon alias or permission name under the cursor
// is written, and one edit of all of them to a new name that nothing else has.
#include <cstdlib>
#include <memory>
#include <optional>

#include "daemon/admission_rules.h"
#include "lsp/handlers.h"
#include "lsp/positions.h"

namespace dctl {

namespace {

// Names that share one space: a daemon tag and the daemons it names in the
// commit settings; a daemon alias; a permission's names and aliases, which
// permission texts take alike.
enum class Family { kDaemonTag, kDaemonAlias, kPermission };

Family family(NameKind k) {
    switch (k) {
        case NameKind::kDaemonTag:
        case NameKind::kDaemonReference:
            return Family::kDaemonTag;
        case NameKind::kDaemonAlias:
            return Family::kDaemonAlias;
        case NameKind::kPermissionName:
        case NameKind::kPermissionAlias:
            return Family::kPermission;
    }
    return Family::kDaemonTag;
}

struct Target {
    Family family;
    std::string value;
    size_t at;  // where the value under the cursor starts in the document
};

// The name whose written value holds the cursor.
std::optional<Target> target_at(const Analysis &a, const Document &d, size_t offset) {
    for (size_t i = 0; i < a.files.size(); ++i) {
        if (a.canonicals[i] != d.canonical) continue;
        for (const NameUse &u : a.names[i]->names) {
            size_t at = value_offset(d.text, u.name.place, u.name.value);
            if (at != std::string::npos && offset >= at && offset <= at + u.name.value.size())
                return Target{family(u.kind), u.name.value, at};
        }
    }
    return std::nullopt;
}

std::optional<Target> target_of(Session &session, const Document &d, const json &params,
                                std::shared_ptr<const Analysis> &a) {
    a = session.analysis.analyse(d);
    return target_at(*a, d, cursor_offset(d.text, params));
}

template <class F>
void each_use(const Analysis &a, const Target &t, F f) {
    for (size_t i = 0; i < a.files.size(); ++i)
        for (const NameUse &u : a.names[i]->names)
            if (family(u.kind) == t.family && u.name.value == t.value) f(a.files[i], u);
}

// Where the new name is taken already in the target's space, or "".
std::string taken(const Analysis &a, const Target &t, const std::string &name) {
    bool daemon = t.family != Family::kPermission;
    for (size_t i = 0; i < a.files.size(); ++i)
        for (const NameUse &u : a.names[i]->names) {
            if (u.kind == NameKind::kDaemonReference || is_daemon_name(u.kind) != daemon) continue;
            std::string derived;
            if (u.kind == NameKind::kDaemonTag) {
                std::unique_ptr<char, decltype(&std::free)> d(
                    vorex::daemon::derived_alias(u.name.value.c_str()), &std::free);
                if (d) derived = d.get();
            }
            if (u.name.value == name || derived == name) return place_text(u.name.place);
        }
    return "";
}

// A name as the reader takes it back: one word of no markup.
bool usable_name(const std::string &name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (c <= ' ' || c == '<' || c == '>' || c == '&' || c == '"' || c == '\'' || c == 0x7f)
            return false;
    return true;
}

}  // namespace

json references(Session &session, const json &params) {
    Document *d = session.documents.find(params);
    if (!d) return nullptr;
    std::shared_ptr<const Analysis> a;
    std::optional<Target> t = target_of(session, *d, params, a);
    if (!t) return nullptr;
    bool declarations =
        params.contains("context") && params["context"].value("includeDeclaration", false);
    json out = json::array();
    TextCache texts(session.documents);
    each_use(*a, *t, [&](const std::string &file, const NameUse &u) {
        if (u.kind != NameKind::kDaemonReference && !declarations) return;
        out.push_back({{"uri", session.documents.uri_of(file)},
                       {"range", value_range(texts.of(file), u.name.place, u.name.value)}});
    });
    return out;
}

json rename(Session &session, const json &params) {
    Document *d = session.documents.find(params);
    if (!d) return nullptr;
    std::string name = params.at("newName").get<std::string>();
    std::shared_ptr<const Analysis> a;
    std::optional<Target> t = target_of(session, *d, params, a);
    if (!t) throw RequestFailed("no daemon tag, daemon alias or permission name here to rename");
    if (!usable_name(name))
        throw RequestFailed("the new name " + dctl::quoted(name) +
                            " is not one word without markup: the reader would not take it back");
    if (name == t->value) return {{"changes", json::object()}};
    std::string at = taken(*a, *t, name);
    if (!at.empty())
        throw RequestFailed(
            std::string(t->family == Family::kPermission ? "permission " : "daemon ") + "name " +
            dctl::quoted(name) + " is already defined at " + at);
    json changes = json::object();
    TextCache texts(session.documents);
    each_use(*a, *t, [&](const std::string &file, const NameUse &u) {
        changes[session.documents.uri_of(file)].push_back(
            {{"range", value_range(texts.of(file), u.name.place, u.name.value)},
             {"newText", name}});
    });
    return {{"changes", std::move(changes)}};
}

json prepare_rename(Session &session, const json &params) {
    Document *d = session.documents.find(params);
    if (!d) return nullptr;
    std::shared_ptr<const Analysis> a;
    std::optional<Target> t = target_of(session, *d, params, a);
    if (!t) return nullptr;
    return {{"range", offsets_range(d->text, t->at, t->at + t->value.size())},
            {"placeholder", t->value}};
}

// The uses in this document: where the name is defined (written) or named (read).
json document_highlights(Session &session, const json &params) {
    constexpr int kRead = 2, kWrite = 3;
    Document *d = session.documents.find(params);
    if (!d) return nullptr;
    std::shared_ptr<const Analysis> a;
    std::optional<Target> t = target_of(session, *d, params, a);
    if (!t) return nullptr;
    json out = json::array();
    each_use(*a, *t, [&](const std::string &file, const NameUse &u) {
        if (canonical(file) != d->canonical) return;
        out.push_back({{"range", value_range(d->text, u.name.place, u.name.value)},
                       {"kind", u.kind == NameKind::kDaemonReference ? kRead : kWrite}});
    });
    return out;
}

}  // namespace dctl
