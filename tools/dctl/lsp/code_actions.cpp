// textDocument/codeAction: the quick fixes of the problems in the range, each
// the edit the checker knows for it (a did-you-mean, the missing "/" of a
// path, a stray word taken out).
#include <algorithm>

#include "lsp/handlers.h"
#include "lsp/positions.h"
#include "writers/source_text.h"

namespace dctl {

namespace {

bool wants_quick_fixes(const json &params) {
    if (!params.contains("context") || !params["context"].contains("only")) return true;
    for (const json &k : params["context"]["only"])
        if (k.is_string() && (k == "quickfix" || k.get<std::string>().starts_with("quickfix.")))
            return true;
    return false;
}

}  // namespace

json code_actions(Session &session, const json &params) {
    Document *d = session.documents.find(params);
    json out = json::array();
    if (!d || !wants_quick_fixes(params)) return out;
    const json &range = params.at("range");
    uint64_t first = range.at("start").at("line").get<uint64_t>() + 1;
    uint64_t last = range.at("end").at("line").get<uint64_t>() + 1;
    std::shared_ptr<const Analysis> a = session.analysis.analyse(*d);
    for (const Diagnostic &diag : a->checker->diagnostics().list()) {
        if (!diag.fix || diag.place.line < first || diag.place.line > last) continue;
        if (canonical(diag.place.file) != d->canonical) continue;
        std::vector<std::pair<size_t, size_t>> spans = fix_ranges(d->text, diag.place, *diag.fix);
        if (spans.empty()) continue;
        json edits = json::array();
        for (auto [begin, end] : spans)
            edits.push_back(
                {{"range", offsets_range(d->text, begin, end)}, {"newText", diag.fix->meant}});
        out.push_back(
            {{"title", fix_title(*diag.fix)},
             {"kind", "quickfix"},
             {"isPreferred", true},
             {"diagnostics", json::array({lsp_diagnostic(session.documents, diag, d->text)})},
             {"edit", {{"changes", {{d->uri, std::move(edits)}}}}}});
    }
    return out;
}

}  // namespace dctl
