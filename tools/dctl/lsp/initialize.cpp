// initialize: the folder the editor opened, and what this server answers.
#include "lsp/handlers.h"

namespace dctl {

json initialize(Session &session, const json &params) {
    if (params.contains("rootUri") && params["rootUri"].is_string())
        session.analysis.set_workspace(uri_path(params["rootUri"].get<std::string>()));
    else if (params.contains("rootPath") && params["rootPath"].is_string())
        session.analysis.set_workspace(params["rootPath"].get<std::string>());
    return {{"capabilities",
             {{"textDocumentSync",
               {{"openClose", true}, {"change", 1}, {"save", {{"includeText", true}}}}},
              {"completionProvider", {{"triggerCharacters", {"<"}}}},
              {"hoverProvider", true},
              {"definitionProvider", true}}},
            {"serverInfo", {{"name", "dctl"}, {"version", DCTL_VERSION}}}};
}

}  // namespace dctl
