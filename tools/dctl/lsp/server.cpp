#include "lsp/server.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string_view>

#include "lsp/handlers.h"
#include "lsp/session.h"

namespace dctl {

namespace {

constexpr size_t kMaxMessage = size_t(16) << 20;

// JSON-RPC and protocol error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kNotInitialized = -32002;

std::string dump(const json &j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

struct Request {
    std::string_view method;
    json (*handle)(Session &, const json &params);
};

struct Notification {
    std::string_view method;
    void (*handle)(Session &, const json &params);
};

// clang-format off
constexpr Notification kNotifications[] = {
    {"textDocument/didOpen",   did_open},
    {"textDocument/didChange", did_change},
    {"textDocument/didSave",   did_save},
    {"textDocument/didClose",  did_close},
};
constexpr Request kRequests[] = {
    {"textDocument/completion", completion},
    {"textDocument/hover",      hover},
    {"textDocument/definition", definition},
};
// clang-format on

}  // namespace

// The protocol's lifecycle around the handlers: initialize first, nothing
// after shutdown but exit.
struct LspServer::Impl {
    Session session;
    bool initialized = false, shut_down = false, exit_seen = false;

    void respond(const json &id, json result) {
        session.send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
    }
    void error(const json &id, int code, const std::string &text) {
        session.send(
            {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
    }

    void call(const std::string &method, bool request, const json &id, const json &params) {
        for (const Notification &n : kNotifications)
            if (n.method == method) return n.handle(session, params);
        if (!request) return;
        for (const Request &r : kRequests)
            if (r.method == method) return respond(id, r.handle(session, params));
        error(id, kMethodNotFound, "no method " + method);
    }

    void dispatch(const json &msg) {
        if (!msg.is_object() || !msg.contains("method") || !msg["method"].is_string()) {
            if (msg.is_object() && msg.contains("id") && !msg.contains("method"))
                return;  // a response
            error(msg.is_object() && msg.contains("id") ? msg["id"] : json(nullptr),
                  kInvalidRequest, "not a request or notification");
            return;
        }
        const std::string method = msg["method"].get<std::string>();
        const bool request = msg.contains("id");
        const json id = request ? msg["id"] : json(nullptr);
        if (request && !id.is_string() && !id.is_number_integer()) {
            error(nullptr, kInvalidRequest, "the id is neither a number nor a string");
            return;
        }
        static const json no_params = json::object();
        const json &params = msg.contains("params") ? msg["params"] : no_params;
        try {
            if (method == "exit") {
                exit_seen = true;
                return;
            }
            if (method == "initialize") {
                if (!request) return;
                if (initialized) return error(id, kInvalidRequest, "initialize came twice");
                json capabilities = initialize(session, params);
                initialized = true;
                return respond(id, std::move(capabilities));
            }
            if (!initialized) {
                if (request) error(id, kNotInitialized, "initialize first");
                return;
            }
            if (shut_down) {
                if (request) error(id, kInvalidRequest, "the server is shutting down");
                return;
            }
            if (method == "shutdown") {
                shut_down = true;
                return respond(id, nullptr);
            }
            call(method, request, id, params);
        } catch (const json::exception &e) {
            if (request) error(id, kInvalidParams, std::string("bad parameters: ") + e.what());
        } catch (const std::exception &e) {
            if (request) error(id, kInternalError, e.what());
        }
    }
};

LspServer::LspServer(Send send) : impl_(std::make_unique<Impl>()) {
    impl_->session.send = [send = std::move(send)](const json &j) { send(dump(j)); };
}
LspServer::~LspServer() = default;

void LspServer::handle(const std::string &body) {
    json msg;
    try {
        msg = json::parse(body);
    } catch (const json::exception &e) {
        impl_->error(nullptr, kParseError, std::string("not JSON: ") + e.what());
        return;
    }
    try {
        impl_->dispatch(msg);
    } catch (const std::exception &e) {
        impl_->error(nullptr, kInternalError, e.what());
    }
}

void LspServer::refused(Frame why, size_t length, size_t bound) {
    if (why == Frame::kTooLarge)
        impl_->error(nullptr, kInvalidRequest,
                     "a message of " + std::to_string(length) + " bytes is over the bound of " +
                         std::to_string(bound) + " bytes");
    else
        impl_->error(nullptr, kParseError, "a message header without a usable Content-Length");
}

bool LspServer::exited() const { return impl_->exit_seen; }
int LspServer::status() const { return impl_->shut_down ? 0 : 1; }

int serve_lsp() {
    std::signal(SIGPIPE, SIG_IGN);
    bool broken = false;
    LspServer server([&](const std::string &body) {
        std::string out = frame(body);
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() ||
            std::fflush(stdout) != 0)
            broken = true;
    });
    FrameReader reader(
        [](char *buf, size_t n) -> size_t {
            for (;;) {
                ssize_t r = ::read(0, buf, n);
                if (r >= 0) return size_t(r);
                if (errno != EINTR) return 0;
            }
        },
        kMaxMessage);
    std::string body;
    while (!server.exited() && !broken) {
        Frame f = reader.next(body);
        if (f == Frame::kEnd) break;
        if (f == Frame::kMessage)
            server.handle(body);
        else
            server.refused(f, reader.length(), kMaxMessage);
    }
    return server.status();
}

}  // namespace dctl
