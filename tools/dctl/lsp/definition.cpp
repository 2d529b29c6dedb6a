// textDocument/definition: where the daemon or permission named under the cursor is defined.
#include "checker/daemon_rules.h"
#include "lsp/handlers.h"
#include "lsp/positions.h"

namespace dctl {

json definition(Session &session, const json &params) {
    Document *d = session.documents.find(params);
    if (!d) return nullptr;
    auto [b, e] = word_at(d->text, cursor_offset(d->text, params));
    if (b == e) return nullptr;
    std::string word = d->text.substr(b, e - b);
    json out = json::array();
    auto location = [&](const Place &p) {
        out.push_back({{"uri", session.documents.uri_of(p.file)},
                       {"range", place_range(session.documents.text_of(p.file), p)}});
    };
    // Daemon tags first; a word that names none may name a permission.
    std::shared_ptr<const Analysis> a = session.analysis.analyse(*d);
    for (const DaemonDefinition &def : a->checker->daemon_definitions())
        if (def.tag == word) location(def.place);
    if (out.empty())
        for (const Named &n : permission_names(*a))
            if (n.value == word) location(n.place);
    if (out.empty()) return nullptr;
    return out;
}

}  // namespace dctl
