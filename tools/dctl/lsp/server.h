// dctl lsp: the checker and the tree's answers served to an editor over the
// Language Server Protocol. One message in, any number out through send.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lsp/framing.h"

namespace dctl {

class LspServer {
  public:
    using Send = std::function<void(const std::string &body)>;
    explicit LspServer(Send send);
    ~LspServer();
    LspServer(const LspServer &) = delete;
    LspServer &operator=(const LspServer &) = delete;

    // One message, then the diagnostics it made stale.
    void handle(const std::string &body);
    // One message of several at hand: diagnostics wait for settle (or the next request).
    void take(const std::string &body);
    void settle();
    // A cancel among messages not yet taken reaches its request before it is answered.
    void cancel_ahead(const std::string &body);
    // What says that more messages wait, for publications to give way to them.
    void give_way(std::function<bool()> more_waiting);
    // A message the framing refused (over the bound, or without a usable header).
    void refused(Frame why, size_t length, size_t bound);
    bool exited() const;
    // Once the input ends or exit comes: 0 when shutdown came first.
    int status() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Serves standard input and output until exit or the end of the input.
int serve_lsp();

}  // namespace dctl
