// What the handlers of one server share: the open documents, the tree's
// analysis and the way out to the editor.
#pragma once

#include <functional>

#include "lsp/analysis.h"
#include "lsp/documents.h"

namespace dctl {

struct Session {
    Documents documents;
    TreeAnalysis analysis{documents};
    std::function<void(const json &)> send;  // one whole message to the editor
};

}  // namespace dctl
