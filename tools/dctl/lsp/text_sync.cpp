// The editor's texts: each change publishes the diagnostics of the tree anew.
#include "lsp/handlers.h"

namespace dctl {

void did_open(Session &session, const json &params) {
    if (const Document *d = session.documents.open(params.at("textDocument")))
        publish_diagnostics(session, *d);
}

void did_change(Session &session, const json &params) {
    Document *d = session.documents.find(params);
    if (!d) return;
    // Full texts only, as the capabilities ask.
    for (const json &c : params.at("contentChanges"))
        if (c.contains("text") && !c.contains("range")) d->text = c.at("text").get<std::string>();
    publish_diagnostics(session, *d);
}

void did_save(Session &session, const json &params) {
    Document *d = session.documents.find(params);
    if (!d) return;
    if (params.contains("text")) d->text = params.at("text").get<std::string>();
    publish_diagnostics(session, *d);
}

void did_close(Session &session, const json &params) {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    if (session.documents.close(uri)) clear_diagnostics(session, uri);
}

}  // namespace dctl
