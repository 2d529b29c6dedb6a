// The handler of each request and notification, a file per family; the
// server's tables name them, so a new request is a new file and a new row.
#pragma once

#include <stdexcept>
#include <string>

#include "lsp/session.h"

namespace dctl {

// A request that cannot be done as asked (a rename to a name that is taken):
// its message goes to the editor as the answer's error.
struct RequestFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// initialize.cpp: takes the workspace, the editor's abilities and settings,
// answers the capabilities; once initialized, asks for changes of the files
// and for the settings; takes new settings.
json initialize(Session &session, const json &params);
void initialized(Session &session, const json &params);
void did_change_configuration(Session &session, const json &params);

// text_sync.cpp: the editor opens, changes, saves and closes documents, and
// files change on disk.
void did_open(Session &session, const json &params);
void did_change(Session &session, const json &params);
void did_save(Session &session, const json &params);
void did_close(Session &session, const json &params);
void did_change_watched_files(Session &session, const json &params);

// diagnostics.cpp: the problems of the document's tree, to every open document
// of it; those of the stale documents; one problem as the editor takes it.
// false when it gave way to messages waiting (the documents stay stale).
// Before an answer they never give way: the waiting messages are not taken
// before it, and the editor reads the answer against what was published.
enum class Publish { kGiveWay, kBeforeAnswer };
bool publish_diagnostics(Session &session, const Document &doc, Publish when);
void publish_stale(Session &session, Publish when);
void clear_diagnostics(Session &session, const std::string &uri);
json lsp_diagnostic(const Documents &documents, const Diagnostic &d, std::string_view text);

// completion.cpp, hover.cpp, definition.cpp (and declaration), code_actions.cpp,
// symbols.cpp (document, workspace, folding), references.cpp (references,
// highlights, rename).
json completion(Session &session, const json &params);
json hover(Session &session, const json &params);
json definition(Session &session, const json &params);
json code_actions(Session &session, const json &params);
json document_symbols(Session &session, const json &params);
json workspace_symbols(Session &session, const json &params);
json folding_ranges(Session &session, const json &params);
json references(Session &session, const json &params);
json document_highlights(Session &session, const json &params);
json prepare_rename(Session &session, const json &params);
json rename(Session &session, const json &params);

}  // namespace dctl
