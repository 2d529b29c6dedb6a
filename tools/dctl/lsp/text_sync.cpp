// The editor's texts and the files on disk: each change makes the documents
// it touches stale, and their diagnostics are published again once the run of
// changes ends.
#include "lsp/handlers.h"
#include "lsp/text_changes.h"

namespace dctl {

namespace {
// Whatever the change, every open document of a tree may read it.
void all_stale(Session &session) {
    for (const Document *d : session.documents.all()) session.stale.insert(d->uri);
}
}  // namespace

void did_open(Session &session, const json &params) {
    // Its tree's publication covers the other open documents of the tree.
    if (const Document *d = session.documents.open(params.at("textDocument"))) session.stale.insert(d->uri);
}

void did_change(Session &session, const json &params) {
    Document *d = session.documents.find(params);
    if (!d) return;
    for (const json &c : params.at("contentChanges")) apply_change(d->text, c);
    session.documents.changed(*d);
    session.stale.insert(d->uri);
}

void did_save(Session &session, const json &params) {
    Document *d = session.documents.find(params);
    if (!d) return;
    if (params.contains("text")) {
        d->text = params.at("text").get<std::string>();
        session.documents.changed(*d);
    }
    session.stale.insert(d->uri);
}

void did_close(Session &session, const json &params) {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    if (const Document *d = session.documents.at(uri)) session.analysis.forget(*d);
    if (!session.documents.close(uri)) return;
    session.stale.erase(uri);
    clear_diagnostics(session, uri);
    // The others of its tree read the file from disk again.
    all_stale(session);
}

void did_change_watched_files(Session &session, const json &) { all_stale(session); }

}  // namespace dctl
