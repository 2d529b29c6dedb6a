// textDocument/publishDiagnostics: the checker's problems as the editor shows them.
#include <vector>

#include "lsp/handlers.h"
#include "lsp/positions.h"

namespace dctl {

namespace {

int severity_number(Severity s) {
    switch (s) {
        case Severity::kError:
            return 1;
        case Severity::kWarning:
            return 2;
        case Severity::kNote:
            return 3;
    }
    return 1;
}

json diagnostic(const Documents &documents, const Diagnostic &d, std::string_view text) {
    json o = {{"range", place_range(text, d.place)},
              {"severity", severity_number(d.severity)},
              {"source", "dctl"},
              {"message", d.message}};
    if (d.damage == Damage::kClash && !d.related.file.empty())
        o["relatedInformation"] =
            json::array({{{"location",
                           {{"uri", documents.uri_of(d.related.file)},
                            {"range", place_range(documents.text_of(d.related.file), d.related)}}},
                          {"message", "first defined here"}}});
    return o;
}

void send_diagnostics(Session &session, const std::string &uri, json list) {
    session.send({{"jsonrpc", "2.0"},
                  {"method", "textDocument/publishDiagnostics"},
                  {"params", {{"uri", uri}, {"diagnostics", std::move(list)}}}});
}

}  // namespace

void publish_diagnostics(Session &session, const Document &doc) {
    Analysis a = session.analysis.analyse(doc);
    const std::vector<Diagnostic> &all = a.checker->diagnostics().list();
    // Each diagnostic's file resolved once, not once per open document.
    std::vector<std::string> files;
    files.reserve(all.size());
    for (const Diagnostic &d : all) files.push_back(canonical(d.place.file));
    for (const Document *open : a.covered) {
        json list = json::array();
        for (size_t i = 0; i < all.size(); ++i)
            if (files[i] == open->canonical)
                list.push_back(diagnostic(session.documents, all[i], open->text));
        send_diagnostics(session, open->uri, std::move(list));
    }
}

void clear_diagnostics(Session &session, const std::string &uri) {
    send_diagnostics(session, uri, json::array());
}

}  // namespace dctl
