#include "lsp/session.h"

namespace dctl {

void Session::ask(const std::string &method, json params,
                  std::function<void(Session &, const json &)> then) {
    int64_t id = next_id_++;
    awaiting_[id] = std::move(then);
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
}

bool Session::answered(const json &message) {
    if (!message.contains("id") || !message["id"].is_number_integer()) return false;
    auto it = awaiting_.find(message["id"].get<int64_t>());
    if (it == awaiting_.end()) return false;
    auto then = std::move(it->second);
    awaiting_.erase(it);
    then(*this, message.contains("result") ? message["result"] : json(nullptr));
    return true;
}

}  // namespace dctl
