// What the handlers of one server share: the open documents, the tree's
// analysis, what the editor can do, and the way out to the editor.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "lsp/analysis.h"
#include "lsp/documents.h"

namespace dctl {

// What the editor said it can do (initialize's capabilities).
struct Client {
    bool snippets = false;            // completion items with placeholders
    bool watch_registration = false;  // registers for watched files when asked
    bool configuration = false;       // answers workspace/configuration
};

struct Session {
    Documents documents;
    TreeAnalysis analysis{documents};
    Client client;
    std::function<void(const json &)> send;  // one whole message to the editor
    // The open documents whose diagnostics are to be published again: after a
    // run of changes, before the next request is answered.
    std::set<std::string> stale;
    // Whether more messages wait: a publication gives way to them, since
    // they may change the text again.
    std::function<bool()> more_waiting;

    // A request of ours to the editor; then is called with its answer's result
    // (null when it answers with an error).
    void ask(const std::string &method, json params, std::function<void(Session &, const json &)> then);
    // The answer to one of our requests; false when it is none of ours.
    bool answered(const json &message);

  private:
    int64_t next_id_ = 1;
    std::map<int64_t, std::function<void(Session &, const json &)>> awaiting_;
};

}  // namespace dctl
