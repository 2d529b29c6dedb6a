// initialize: the folder the editor opened, what it can do and its settings,
// and what this server answers; once initialized, the server asks to hear of
// the definition files' changes and for the settings of section "dctl".
#include "lsp/handlers.h"

namespace dctl {

namespace {

// Follows path down nested objects. A missing key, a step that is no object or a final value that
// is no boolean all count as false, so an ability the editor does not state is taken as absent.
bool flag(const json &j, std::initializer_list<const char *> path) {
    const json *at = &j;
    for (const char *key : path) {
        if (!at->is_object() || !at->contains(key)) return false;
        at = &(*at)[key];
    }
    return at->is_boolean() && at->get<bool>();
}

// root, dir and model, each as the command line takes it; a root may be a URI.
Settings settings_from(const json &j, Settings s) {
    // s carries the settings in force, and a key that is missing or no string leaves its value
    // alone: {"dir": "x"} changes dir and keeps root and model.
    if (!j.is_object()) return s;
    auto text = [&](const char *key, std::string &out) {
        if (j.contains(key) && j[key].is_string()) out = j[key].get<std::string>();
    };
    text("root", s.root);
    text("dir", s.dir);
    text("model", s.model);
    if (s.root.starts_with("file://")) s.root = uri_path(s.root);
    return s;
}

// New settings can change the problems of any document, so every open one is marked stale. Nothing
// is published here; that is left to publish_stale.
void apply(Session &session, const Settings &s) {
    session.analysis.set(s);
    for (const Document *d : session.documents.all()) session.stale.insert(d->uri);
}

void ask_settings(Session &session) {
    // An editor that did not announce workspace/configuration is not asked and keeps the settings
    // it already gave.
    if (!session.client.configuration) return;
    session.ask("workspace/configuration", {{"items", {{{"section", "dctl"}}}}},
                [](Session &s, const json &result) {
                    // The answer is an array with one entry for each item asked, here one. A null
                    // entry, for a section the editor does not have, changes nothing. The settings
                    // to build on are read when the answer arrives, not when the question is sent,
                    // so changes in between are kept.
                    if (result.is_array() && !result.empty() && result[0].is_object())
                        apply(s, settings_from(result[0], s.analysis.settings()));
                });
}

}  // namespace

json initialize(Session &session, const json &params) {
    // rootUri goes before the older rootPath; a null rootUri is no string, so rootPath still gets
    // its turn.
    if (params.contains("rootUri") && params["rootUri"].is_string())
        session.analysis.set_workspace(uri_path(params["rootUri"].get<std::string>()));
    else if (params.contains("rootPath") && params["rootPath"].is_string())
        session.analysis.set_workspace(params["rootPath"].get<std::string>());
    const json caps = params.value("capabilities", json::object());
    session.client.snippets = flag(caps, {"textDocument", "completion", "completionItem", "snippetSupport"});
    session.client.watch_registration = flag(caps, {"workspace", "didChangeWatchedFiles", "dynamicRegistration"});
    session.client.configuration = flag(caps, {"workspace", "configuration"});
    const bool prepare = flag(caps, {"textDocument", "rename", "prepareSupport"});
    // Uses set() without marking documents stale, since the protocol lets the editor open
    // documents only after this request.
    if (params.contains("initializationOptions"))
        session.analysis.set(settings_from(params["initializationOptions"], session.analysis.settings()));
    // Change kind 2 is incremental: the editor sends edited ranges and not whole texts. The saved
    // text is asked for as well.
    return {{"capabilities",
             {{"textDocumentSync",
               {{"openClose", true}, {"change", 2}, {"save", {{"includeText", true}}}}},
              {"completionProvider", {{"triggerCharacters", {"<", "/"}}}},
              {"hoverProvider", true},
              {"definitionProvider", true},
              {"declarationProvider", true},
              {"referencesProvider", true},
              {"documentHighlightProvider", true},
              // Options only for an editor that asks before a rename.
              {"renameProvider", prepare ? json{{"prepareProvider", true}} : json(true)},
              {"documentSymbolProvider", true},
              {"workspaceSymbolProvider", true},
              {"foldingRangeProvider", true},
              {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}}}},
            {"serverInfo", {{"name", "dctl"}, {"version", DCTL_VERSION}}}};
}

// These requests wait for this notification because the protocol does not let the server send them
// before initialize is answered. Watching is registered only with an editor that takes
// registrations at run time.
void initialized(Session &session, const json &) {
    if (session.client.watch_registration)
        session.ask("client/registerCapability",
                    {{"registrations",
                      {{{"id", "dctl-definition-files"},
                        {"method", "workspace/didChangeWatchedFiles"},
                        {"registerOptions", {{"watchers", {{{"globPattern", "**/*.dml"}}}}}}}}}},
                    [](Session &, const json &) {});
    ask_settings(session);
}

void did_change_configuration(Session &session, const json &params) {
    // Some editors send the new settings along, others only say that something changed, with null
    // or without a "dctl" section; for those the settings are asked for.
    const json settings = params.value("settings", json::object());
    if (settings.is_object() && settings.contains("dctl"))
        apply(session, settings_from(settings["dctl"], session.analysis.settings()));
    else
        ask_settings(session);
}

}  // namespace dctl
