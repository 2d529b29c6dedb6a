// The handler of each request and notification, a file per family; the
// server's tables name them, so a new request is a new file and a new row.
#pragma once

#include <string>

#include "lsp/session.h"

namespace dctl {

// initialize.cpp: takes the workspace, answers the capabilities.
json initialize(Session &session, const json &params);

// text_sync.cpp: the editor opens, changes, saves and closes documents.
void did_open(Session &session, const json &params);
void did_change(Session &session, const json &params);
void did_save(Session &session, const json &params);
void did_close(Session &session, const json &params);

// diagnostics.cpp: the problems of the document's tree, to every open document of it.
void publish_diagnostics(Session &session, const Document &doc);
void clear_diagnostics(Session &session, const std::string &uri);

// completion.cpp, hover.cpp, definition.cpp.
json completion(Session &session, const json &params);
json hover(Session &session, const json &params);
json definition(Session &session, const json &params);

}  // namespace dctl
