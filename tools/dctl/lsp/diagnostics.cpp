// textDocument/publishDiagnostics: the checker's problems as the editor shows them.
#include <algorithm>
#include <vector>

#include "lsp/handlers.h"
#include "lsp/positions.h"

namespace dctl {

namespace {

// The numbers are the protocol's: 1 is an error, 2 a warning and 3 an information, so a note goes
// out as information and not as a hint, which would be 4.
int severity_number(Severity s) {
    switch (s) {
        case Severity::kError:
            return 1;
        case Severity::kWarning:
            return 2;
        case Severity::kNote:
            return 3;
    }
    // A value outside the enumerators falls through the switch and shows as an error.
    return 1;
}

void send_diagnostics(Session &session, const std::string &uri, json list) {
    session.send({{"jsonrpc", "2.0"},
                  {"method", "textDocument/publishDiagnostics"},
                  {"params", {{"uri", uri}, {"diagnostics", std::move(list)}}}});
}

}  // namespace

// text must be the text of the file that d.place names, since the range is worked out against it.
// The related place may lie in another file, so its range is taken from that file's own text.
json lsp_diagnostic(const Documents &documents, const Diagnostic &d, std::string_view text) {
    json o = {{"range", place_range(text, d.place)},
              {"severity", severity_number(d.severity)},
              {"code", kind_info(d.kind).id},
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

// One analysis serves every open document it covers. With kGiveWay the analysis gets more_waiting
// and may come back null; then nothing has been sent and no document has left the stale set, so
// the caller can try again later.
bool publish_diagnostics(Session &session, const Document &doc, Publish when) {
    std::shared_ptr<const Analysis> a =
        session.analysis.analyse(doc, when == Publish::kGiveWay ? session.more_waiting : nullptr);
    if (!a) return false;
    // The problems of unfinished tags among the others, in the order of their places.
    std::vector<const Diagnostic *> all;
    for (const Diagnostic &d : a->checker->diagnostics().list()) all.push_back(&d);
    for (const Diagnostic &d : a->unfinished) all.push_back(&d);
    // Each diagnostic's file resolved once, not once per open document.
    std::vector<std::string> files;
    files.reserve(all.size());
    for (const Diagnostic *d : all) files.push_back(canonical(d->place.file));
    for (const std::string &uri : a->covered) {
        const Document *open = session.documents.at(uri);
        if (!open) continue;
        std::vector<const Diagnostic *> mine;
        for (size_t i = 0; i < all.size(); ++i)
            if (files[i] == open->canonical) mine.push_back(all[i]);
        if (!a->unfinished.empty())
            std::stable_sort(mine.begin(), mine.end(), [](const Diagnostic *x, const Diagnostic *y) {
                return x->place.line != y->place.line ? x->place.line < y->place.line
                                                      : x->place.column < y->place.column;
            });
        json list = json::array();
        for (const Diagnostic *d : mine) list.push_back(lsp_diagnostic(session.documents, *d, open->text));
        // An empty list is sent too, because each publication replaces the editor's former one and
        // this is how solved problems disappear.
        send_diagnostics(session, open->uri, std::move(list));
        session.stale.erase(uri);
    }
    return true;
}

void publish_stale(Session &session, Publish when) {
    while (!session.stale.empty()) {
        // A copy, since publish_diagnostics erases from the same set and a reference into it would
        // dangle.
        std::string uri = *session.stale.begin();
        const Document *d = session.documents.at(uri);
        if (d && !publish_diagnostics(session, *d, when)) return;  // still stale
        // Also drops a URI that is no longer open, which nothing else here would remove; the loop
        // would otherwise meet it again without end.
        session.stale.erase(uri);
    }
}

void clear_diagnostics(Session &session, const std::string &uri) {
    send_diagnostics(session, uri, json::array());
}

}  // namespace dctl
