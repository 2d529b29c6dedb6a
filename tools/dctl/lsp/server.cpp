/*
 * Runs the language server: bytes from standard input become messages, each message is dispatched
 * by its method, and answers are framed onto standard output. serve_lsp takes the messages at hand
 * as a batch, notes the cancels among them first, then handles them in order and settles once at
 * the end. Impl holds the lifecycle flags, the cancelled ids and the session that the handlers
 * share. Exceptions from handlers are caught here, so one bad request does not end the loop.
 */
#include "lsp/server.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <deque>
#include <set>
#include <string_view>

#include "lsp/handlers.h"
#include "lsp/inbox.h"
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
constexpr int kRequestFailed = -32803;
constexpr int kRequestCancelled = -32800;
// The ids of cancelled requests kept for a request that comes after its cancel.
constexpr size_t kCancelsKept = 256;
// What the reader holds of messages the server has not taken.
constexpr size_t kMaxQueued = size_t(64) << 20;

// The replace handler writes U+FFFD for bytes that are not UTF-8, where the default one would
// throw and the answer would be lost.
std::string dump(const json &j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

struct Request {
    std::string_view method;
    json (*handle)(Session &, const json &params);
};

// The handler returns nothing because a notification has no id to answer.
struct Notification {
    std::string_view method;
    void (*handle)(Session &, const json &params);
};

// clang-format off
constexpr Notification kNotifications[] = {
    {"initialized",                         initialized},
    {"textDocument/didOpen",                did_open},
    {"textDocument/didChange",              did_change},
    {"textDocument/didSave",                did_save},
    {"textDocument/didClose",               did_close},
    {"workspace/didChangeWatchedFiles",     did_change_watched_files},
    {"workspace/didChangeConfiguration",    did_change_configuration},
};
// Methods are matched by their exact text, and one handler may serve two of them, as definition
// does. A request left out of this table is answered with kMethodNotFound, unless dispatch deals
// with it itself.
constexpr Request kRequests[] = {
    {"textDocument/completion",     completion},
    {"textDocument/hover",          hover},
    {"textDocument/definition",     definition},
    {"textDocument/declaration",    definition},
    {"textDocument/codeAction",     code_actions},
    {"textDocument/documentSymbol", document_symbols},
    {"workspace/symbol",            workspace_symbols},
    {"textDocument/foldingRange",   folding_ranges},
    {"textDocument/references",     references},
    {"textDocument/documentHighlight", document_highlights},
    {"textDocument/prepareRename",  prepare_rename},
    {"textDocument/rename",         rename},
};
// clang-format on

}  // namespace

// The protocol's lifecycle around the handlers: initialize first, nothing
// after shutdown but exit. Diagnostics of changed documents go out before the
// next answer, or once the messages at hand are done.
struct LspServer::Impl {
    Session session;
    bool initialized = false, shut_down = false, exit_seen = false;
    // The set tells whether an id is cancelled; the deque keeps the order in which ids came, so
    // that the oldest can be dropped.
    std::set<json> cancelled;
    std::deque<json> cancelled_order;

    void cancel(const json &params) {
        if (!params.is_object() || !params.contains("id")) return;
        const json &id = params["id"];
        // An id already in the set is not queued again: cancel_ahead and dispatch may both bring
        // the same cancel.
        if ((!id.is_string() && !id.is_number_integer()) || !cancelled.insert(id).second) return;
        cancelled_order.push_back(id);
        // With 256 ids queued, the next one pushes out the oldest, so cancels whose requests never
        // come do not pile up.
        if (cancelled_order.size() > kCancelsKept) {
            cancelled.erase(cancelled_order.front());
            cancelled_order.pop_front();
        }
    }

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
        // An unknown notification is dropped in silence.
        if (!request) return;
        for (const Request &r : kRequests) {
            if (r.method != method) continue;
            // erase both tests and forgets: it returns 1 when the id was held, and the handler is
            // then not run.
            if (cancelled.erase(id)) return error(id, kRequestCancelled, "cancelled");
            // The editor's view is current before it is asked about.
            publish_stale(session, Publish::kBeforeAnswer);
            return respond(id, r.handle(session, params));
        }
        error(id, kMethodNotFound, "no method " + method);
    }

    void dispatch(const json &msg) {
        if (!msg.is_object() || !msg.contains("method") || !msg["method"].is_string()) {
            if (msg.is_object() && msg.contains("id") && !msg.contains("method")) {
                // An answer to one of our requests, else nobody's.
                try {
                    session.answered(msg);
                } catch (const std::exception &) {
                }
                return;
            }
            error(msg.is_object() && msg.contains("id") ? msg["id"] : json(nullptr),
                  kInvalidRequest, "not a request or notification");
            return;
        }
        const std::string method = msg["method"].get<std::string>();
        const bool request = msg.contains("id");
        const json id = request ? msg["id"] : json(nullptr);
        // A null id counts as present and is refused here, as is a fraction such as 1.5. The
        // answer carries null in place of the unusable id.
        if (request && !id.is_string() && !id.is_number_integer()) {
            error(nullptr, kInvalidRequest, "the id is neither a number nor a string");
            return;
        }
        static const json no_params = json::object();
        // Both arms are const json lvalues, so params refers to the message or to the shared empty
        // object without a copy.
        const json &params = msg.contains("params") ? msg["params"] : no_params;
        // json::exception has to be caught ahead of std::exception, its base, or bad parameters
        // would be reported as internal errors. A failure in a notification is dropped, as nobody
        // waits for its answer.
        try {
            // Looked at before the lifecycle checks, so exit works before initialize and after
            // shutdown alike.
            if (method == "exit") {
                exit_seen = true;
                return;
            }
            if (method == "$/cancelRequest") return cancel(params);
            if (method == "initialize") {
                if (!request) return;
                if (initialized) return error(id, kInvalidRequest, "initialize came twice");
                json capabilities = initialize(session, params);
                // Set after initialize has returned: if it throws, the editor gets an error and
                // may try again.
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
                publish_stale(session, Publish::kBeforeAnswer);
                shut_down = true;
                return respond(id, nullptr);
            }
            call(method, request, id, params);
        } catch (const RequestFailed &e) {
            if (request) error(id, kRequestFailed, e.what());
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
    take(body);
    settle();
}

void LspServer::take(const std::string &body) {
    json msg;
    try {
        msg = json::parse(body);
    } catch (const json::exception &e) {
        // No id can be read from a body that does not parse, so the error carries null.
        impl_->error(nullptr, kParseError, std::string("not JSON: ") + e.what());
        return;
    }
    try {
        impl_->dispatch(msg);
    } catch (const std::exception &e) {
        // Reached by what escapes dispatch, such as a throw while one of its error answers is
        // being sent.
        impl_->error(nullptr, kInternalError, e.what());
    }
}

void LspServer::settle() {
    try {
        // Nothing more is published once exit has been seen.
        if (!impl_->exit_seen) publish_stale(impl_->session, Publish::kGiveWay);
    } catch (const std::exception &e) {
        impl_->error(nullptr, kInternalError, e.what());
    }
}

void LspServer::cancel_ahead(const std::string &body) {
    // Cheap enough to look for before parsing every message twice.
    if (body.find("$/cancelRequest") == std::string::npos) return;
    // The text searched for may also stand inside a document's contents, so the parsed method
    // decides. Bad JSON is passed over here because take reports it when the message's turn comes.
    try {
        json msg = json::parse(body);
        if (msg.is_object() && msg.value("method", "") == "$/cancelRequest" && msg.contains("params"))
            impl_->cancel(msg["params"]);
    } catch (const json::exception &) {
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

void LspServer::give_way(std::function<bool()> more_waiting) {
    impl_->session.more_waiting = std::move(more_waiting);
}

bool LspServer::exited() const { return impl_->exit_seen; }
// An exit without a shutdown before it gives 1, as does input that ends early.
int LspServer::status() const { return impl_->shut_down ? 0 : 1; }

int serve_lsp() {
    // With the signal ignored, writing to a closed pipe fails with an error that sets broken,
    // instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    bool broken = false;
    LspServer server([&](const std::string &body) {
        std::string out = frame(body);
        // Flushed after each message: standard output to a pipe is buffered, and the editor would
        // wait for an answer still held here.
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() ||
            std::fflush(stdout) != 0)
            broken = true;
    });
    FrameReader reader(
        [](char *buf, size_t n) -> size_t {
            // A read interrupted by a signal is tried again; other errors return 0, the same as
            // the end of the input.
            for (;;) {
                ssize_t r = ::read(0, buf, n);
                if (r >= 0) return size_t(r);
                if (errno != EINTR) return 0;
            }
        },
        kMaxMessage);
    Inbox inbox(std::move(reader), kMaxQueued);
    // The callback refers to inbox, which is declared after server and so destroyed before it. It
    // must not be called once the loop is over.
    server.give_way([&inbox] { return inbox.waiting(); });
    for (bool end = false; !end && !server.exited() && !broken;) {
        // For a batch of hover 7 and then a cancel of 7, the first loop records the id, so the
        // second answers hover with kRequestCancelled.
        std::vector<Incoming> batch = inbox.take();
        // A cancel among the messages at hand reaches its request before it is answered.
        for (const Incoming &in : batch)
            if (in.frame == Frame::kMessage) server.cancel_ahead(in.body);
        for (const Incoming &in : batch) {
            // Messages ahead of the end in the batch are still handled; those after it are not.
            if (in.frame == Frame::kEnd) end = true;
            if (end || server.exited() || broken) break;
            if (in.frame == Frame::kMessage)
                server.take(in.body);
            else
                server.refused(in.frame, in.length, kMaxMessage);
        }
        // Once per batch, so a run of edits taken together leads to one round of publishing here,
        // not one for each edit.
        server.settle();
    }
    return server.status();
}

}  // namespace dctl
