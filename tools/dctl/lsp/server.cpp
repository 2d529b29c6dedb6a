#include "lsp/server.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "checker/checker.h"
#include "checker/daemon_rules.h"
#include "checker/element_values.h"
#include "checker/element_walk.h"
#include "cli/context.h"
#include "cli/failure.h"
#include "lsp/manual_page.h"
#include "tree/definition_tree.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/product.h"

namespace dctl {

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

constexpr size_t kMaxMessage = size_t(16) << 20;

// JSON-RPC and protocol error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kNotInitialized = -32002;

std::string dump(const json &j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a file: URI; empty for any other scheme.
std::string uri_path(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (!uri.starts_with(scheme)) return "";
    uri.remove_prefix(scheme.size());
    if (uri.starts_with("localhost/")) uri.remove_prefix(9);
    if (!uri.starts_with("/")) return "";
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        int h, l;
        if (uri[i] == '%' && i + 2 < uri.size() && (h = hex(uri[i + 1])) >= 0 &&
            (l = hex(uri[i + 2])) >= 0) {
            out += char(h * 16 + l);
            i += 2;
        } else {
            out += uri[i];
        }
    }
    if (out.find('\0') != std::string::npos) return "";
    return out;
}

std::string path_uri(std::string_view path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::string_view("/-._~").find(char(c)) != std::string_view::npos) {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string canonical(const std::string &path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

bool is_dir(const fs::path &p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool holds_tree(const fs::path &dir) {
    return is_dir(dir / "usr/lib/dd") || is_dir(dir / "opt/lib/dd");
}

// The line of text that starts at line (1-based), without its line end.
std::string_view line_of(std::string_view text, uint32_t line) {
    size_t start = 0;
    for (uint32_t n = 1; n < line; ++n) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) return {};
        start = nl + 1;
    }
    size_t nl = text.find('\n', start);
    return text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
}

size_t utf8_length(unsigned char c) {
    return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
}

// UTF-16 units of the first bytes of line; a byte of no character counts as one.
uint32_t utf16_column(std::string_view line, size_t bytes) {
    bytes = std::min(bytes, line.size());
    uint32_t units = 0;
    for (size_t i = 0; i < bytes;) {
        size_t n = utf8_length(static_cast<unsigned char>(line[i]));
        if (i + n > line.size()) n = 1;
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

// The byte offset in text of an editor position.
size_t offset_at(std::string_view text, uint64_t line, uint64_t character) {
    size_t start = 0;
    for (uint64_t n = 0; n < line; ++n) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) return text.size();
        start = nl + 1;
    }
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    size_t i = start;
    for (uint64_t units = 0; i < end && units < character;) {
        size_t n = utf8_length(static_cast<unsigned char>(text[i]));
        if (i + n > end) n = 1;
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return i;
}

json position(uint32_t line, uint32_t character) {
    return {{"line", line}, {"character", character}};
}

// The range of a place: its tag up to ">", or its word.
json place_range(std::string_view text, const Place &p) {
    if (p.line == 0) return {{"start", position(0, 0)}, {"end", position(0, 0)}};
    std::string_view line = line_of(text, p.line);
    size_t start = std::min<size_t>(p.column ? p.column - 1 : 0, line.size());
    size_t end = start;
    if (end < line.size() && line[end] == '<') {
        size_t gt = line.find('>', end);
        end = gt == std::string_view::npos ? line.size() : gt + 1;
    } else {
        while (end < line.size() && line[end] != '<' && !std::isspace(static_cast<unsigned char>(line[end])))
            ++end;
    }
    return {{"start", position(p.line - 1, utf16_column(line, start))},
            {"end", position(p.line - 1, utf16_column(line, end))}};
}

int severity_number(Severity s) {
    switch (s) {
        case Severity::kError: return 1;
        case Severity::kWarning: return 2;
        case Severity::kNote: return 3;
    }
    return 1;
}

bool name_char(char c) {
    return c != '<' && c != '>' && c != '/' && c != '=' && !std::isspace(static_cast<unsigned char>(c));
}

// Where the cursor stands among the elements of the text before it.
struct Scan {
    enum Where { kText, kTagName, kAttributes, kMarkup } where = kText;
    std::vector<std::string> stack;  // open elements, outermost first
    std::string tag;                 // the tag being written (kTagName, kAttributes)
    bool closing = false;
};

Scan scan(std::string_view t, size_t end) {
    Scan s;
    t = t.substr(0, std::min(end, t.size()));
    size_t i = 0;
    auto skip_to = [&](std::string_view close, size_t from) {
        size_t at = t.find(close, from);
        if (at == std::string_view::npos) return false;
        i = at + close.size();
        return true;
    };
    while ((i = t.find('<', i)) != std::string_view::npos) {
        std::string_view rest = t.substr(i);
        bool done = true;
        if (rest.starts_with("<!--"))
            done = skip_to("-->", i + 4);
        else if (rest.starts_with("<![CDATA["))
            done = skip_to("]]>", i + 9);
        else if (rest.starts_with("<?"))
            done = skip_to("?>", i + 2);
        else if (rest.starts_with("<!"))
            done = skip_to(">", i + 2);
        else {
            size_t j = i + 1;
            bool closing = j < t.size() && t[j] == '/';
            if (closing) ++j;
            size_t name = j;
            while (j < t.size() && name_char(t[j])) ++j;
            std::string tag(t.substr(name, j - name));
            if (j == t.size()) {
                s.where = Scan::kTagName;
                s.tag = tag;
                s.closing = closing;
                return s;
            }
            size_t gt = t.find('>', j);
            if (gt == std::string_view::npos) {
                s.where = closing ? Scan::kMarkup : Scan::kAttributes;
                s.tag = tag;
                return s;
            }
            if (closing) {
                auto it = std::find(s.stack.rbegin(), s.stack.rend(), tag);
                if (it != s.stack.rend()) s.stack.erase(std::next(it).base(), s.stack.end());
            } else if (t[gt - 1] != '/' && !tag.empty()) {
                s.stack.push_back(tag);
            }
            i = gt + 1;
            continue;
        }
        if (!done) {
            s.where = Scan::kMarkup;
            return s;
        }
    }
    return s;
}

bool open_in(const Scan &s, std::string_view tag) {
    return std::find(s.stack.begin(), s.stack.end(), tag) != s.stack.end();
}

// The word around offset (a name of a daemon, permission or element) and where it starts.
std::pair<size_t, size_t> word_at(std::string_view text, size_t offset) {
    auto word = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    };
    size_t b = std::min(offset, text.size()), e = b;
    while (b > 0 && word(text[b - 1])) --b;
    while (e < text.size() && word(text[e])) ++e;
    return {b, e};
}

std::string first_sentence(const std::string &text) {
    size_t dot = text.find(". ");
    return dot == std::string::npos ? text : text.substr(0, dot + 1);
}

// The names of require-entry elements of a file, with their places.
class PermissionNames : public ElementSink {
  public:
    std::vector<Named> names;
    void element_open(const Element &, const std::vector<Element> &) override {}
    void element_close(const Element &e, const std::vector<Element> &stack) override {
        if (e.in_require && e.text && (e.tag == "name" || e.tag == "alias") && !stack.empty() &&
            stack.back().tag == "require-entry")
            names.push_back({trimmed(*e.text), e.place});
    }
};

}  // namespace

struct LspServer::Impl {
    struct Document {
        std::string uri, path, canonical, text;
    };

    // One check of the tree a document belongs to, with the open texts in place of the files.
    struct Analysis {
        std::unique_ptr<Checker> checker;
        std::vector<std::string> files;  // as the checker names them, in order
        std::vector<const Document *> covered;
    };

    Send send;
    bool initialized = false, shut_down = false, exit_seen = false;
    std::string workspace;
    std::map<std::string, Document> docs;  // by URI

    void message(const json &j) { send(dump(j)); }
    void respond(const json &id, json result) {
        message({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
    }
    void error(const json &id, int code, const std::string &text) {
        message({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
    }

    const Document *open_at(const std::string &file) const {
        std::string c = canonical(file);
        for (const auto &[uri, d] : docs)
            if (d.canonical == c) return &d;
        return nullptr;
    }

    std::string text_of(const std::string &file) const {
        if (const Document *d = open_at(file)) return d->text;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string uri_of(const std::string &file) const {
        if (const Document *d = open_at(file)) return d->uri;
        return path_uri(canonical(file));
    }

    std::string tree_root(const std::string &path) const {
        fs::path file(path);
        if (!workspace.empty() && holds_tree(workspace)) {
            std::string w = canonical(workspace);
            if (path.starts_with(w + "/")) return w;
        }
        for (fs::path dir = file.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (holds_tree(dir)) return dir.string();
            if (dir == dir.parent_path()) break;
        }
        return "";
    }

    Analysis analyse(const Document &doc) {
        Analysis a;
        std::string root = tree_root(doc.canonical);
        if (!root.empty()) {
            try {
                Options options;
                options.root = root;
                Context ctx = make_context(options);
                std::vector<TreePath> paths = definition_tree(ctx);
                a.checker = std::make_unique<Checker>();
                for (const TreePath &p : paths) {
                    const Document *open = open_at(p.path);
                    if (!p.problem.empty())
                        a.checker->report_path(p.path, p.problem, p.note);
                    else if (open)
                        a.checker->check_text(p.path, open->text);
                    else
                        a.checker->check_file(p.path);
                    if (open) a.covered.push_back(open);
                    a.files.push_back(p.path);
                }
            } catch (const Failure &) {
                a.covered.clear();
                a.files.clear();
            }
        }
        if (std::find(a.covered.begin(), a.covered.end(), &doc) == a.covered.end()) {
            a.checker = std::make_unique<Checker>();
            a.checker->check_text(doc.path, doc.text);
            a.covered = {&doc};
            a.files = {doc.path};
        }
        return a;
    }

    json diagnostic(const Diagnostic &d, std::string_view text) {
        json o = {{"range", place_range(text, d.place)},
                  {"severity", severity_number(d.severity)},
                  {"source", "dctl"},
                  {"message", d.message}};
        if (d.damage == Damage::kClash && !d.related.file.empty())
            o["relatedInformation"] = json::array(
                {{{"location",
                   {{"uri", uri_of(d.related.file)},
                    {"range", place_range(text_of(d.related.file), d.related)}}},
                  {"message", "first defined here"}}});
        return o;
    }

    void publish(const Document &doc) {
        Analysis a = analyse(doc);
        const std::vector<Diagnostic> &all = a.checker->diagnostics().list();
        // Each diagnostic's file resolved once, not once per open document.
        std::vector<std::string> files;
        files.reserve(all.size());
        for (const Diagnostic &d : all) files.push_back(canonical(d.place.file));
        for (const Document *open : a.covered) {
            json list = json::array();
            for (size_t i = 0; i < all.size(); ++i)
                if (files[i] == open->canonical) list.push_back(diagnostic(all[i], open->text));
            message({{"jsonrpc", "2.0"},
                     {"method", "textDocument/publishDiagnostics"},
                     {"params", {{"uri", open->uri}, {"diagnostics", list}}}});
        }
    }

    Document *document(const json &params) {
        auto it = docs.find(params.at("textDocument").at("uri").get<std::string>());
        return it == docs.end() ? nullptr : &it->second;
    }

    void did_open(const json &params) {
        const json &td = params.at("textDocument");
        Document d;
        d.uri = td.at("uri").get<std::string>();
        d.path = uri_path(d.uri);
        if (d.path.empty()) return;
        d.canonical = canonical(d.path);
        d.text = td.at("text").get<std::string>();
        Document &slot = docs[d.uri] = std::move(d);
        publish(slot);
    }

    void did_change(const json &params) {
        Document *d = document(params);
        if (!d) return;
        for (const json &c : params.at("contentChanges"))
            if (c.contains("text") && !c.contains("range")) d->text = c.at("text").get<std::string>();
        publish(*d);
    }

    void did_save(const json &params) {
        Document *d = document(params);
        if (!d) return;
        if (params.contains("text")) d->text = params.at("text").get<std::string>();
        publish(*d);
    }

    void did_close(const json &params) {
        auto it = docs.find(params.at("textDocument").at("uri").get<std::string>());
        if (it == docs.end()) return;
        std::string uri = it->first;
        docs.erase(it);
        message({{"jsonrpc", "2.0"},
                 {"method", "textDocument/publishDiagnostics"},
                 {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
    }

    static size_t cursor(const Document &d, const json &params) {
        const json &p = params.at("position");
        return offset_at(d.text, p.at("line").get<uint64_t>(), p.at("character").get<uint64_t>());
    }

    json completion(const json &params) {
        Document *d = document(params);
        json items = json::array();
        if (!d) return items;
        Scan s = scan(d->text, cursor(*d, params));
        auto item = [&](std::string label, int kind, std::string detail) {
            json i = {{"label", std::move(label)}, {"kind", kind}};
            if (!detail.empty()) i["detail"] = std::move(detail);
            items.push_back(std::move(i));
        };
        bool require = open_in(s, "require-table");
        if (s.where == Scan::kTagName && s.closing) {
            if (!s.stack.empty()) item(s.stack.back(), 10, "");
        } else if (s.where == Scan::kTagName) {
            std::vector<std::string_view> tags;
            std::string inner;
            for (const std::string &t : s.stack)
                if (t == "daemon-entry" || t == "require-entry" || t == "daemon-table" ||
                    t == "require-table")
                    inner = t;
            if (inner == "daemon-entry") {
                for (std::string_view t : map_tags(daemon_field_map))
                    if (t != "daemon-table" && t != "daemon-entry" && t != "default-package" &&
                        t != "default-binary-path")
                        tags.push_back(t);
            } else if (inner == "require-entry") {
                for (std::string_view t : map_tags(require_field_map))
                    if (t != "require-entry") tags.push_back(t);
            } else if (inner == "daemon-table") {
                tags = {"daemon-entry", "default-package", "default-binary-path"};
            } else if (inner == "require-table") {
                tags = {"require-entry"};
            } else {
                tags = {"daemon-table", "require-table"};
            }
            for (std::string_view t : tags)
                item(std::string(t), 10, first_sentence(element_text(t, inner.starts_with("require"))));
        } else if (s.where == Scan::kAttributes && !require) {
            item("hidden", 14, "gives 0: not shown");
            item("exclude", 14, "gives 2");
        } else if (s.where == Scan::kText && !s.stack.empty()) {
            const std::string &inner = s.stack.back();
            if (!require && (inner == "product" || inner == "init-product")) {
                for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i)
                    if (p->name) item(p->name, 12, p->desc ? p->desc : "");
            } else if (require && (inner == "name" || inner == "alias")) {
                for (const Named &n : permission_names(*d)) item(n.value, 12, place_text(n.place));
            }
        }
        return items;
    }

    std::vector<Named> permission_names(const Document &doc) {
        Analysis a = analyse(doc);
        std::vector<Named> out;
        for (const std::string &file : a.files) {
            PermissionNames sink;
            Diagnostics ignored;
            if (const Document *open = open_at(file))
                walk_definition_text(file, open->text, sink, ignored);
            else
                walk_definition_file(file, sink, ignored);
            for (Named &n : sink.names)
                if (!n.value.empty() && std::none_of(out.begin(), out.end(), [&](const Named &o) {
                        return o.value == n.value;
                    }))
                    out.push_back(std::move(n));
        }
        return out;
    }

    json hover(const json &params) {
        Document *d = document(params);
        if (!d) return nullptr;
        auto [b, e] = word_at(d->text, cursor(*d, params));
        if (b == e || b == 0) return nullptr;
        size_t lt = b - 1;
        if (d->text[lt] == '/' && lt > 0) --lt;
        if (d->text[lt] != '<') return nullptr;
        std::string tag = d->text.substr(b, e - b);
        Scan s = scan(d->text, lt);
        std::string text = element_text(tag, open_in(s, "require-table"));
        if (text.empty()) return nullptr;
        return {{"contents", {{"kind", "plaintext"}, {"value", "<" + tag + ">\n\n" + text}}}};
    }

    json definition(const json &params) {
        Document *d = document(params);
        if (!d) return nullptr;
        auto [b, e] = word_at(d->text, cursor(*d, params));
        if (b == e) return nullptr;
        std::string word = d->text.substr(b, e - b);
        json out = json::array();
        auto location = [&](const Place &p) {
            out.push_back({{"uri", uri_of(p.file)}, {"range", place_range(text_of(p.file), p)}});
        };
        Analysis a = analyse(*d);
        for (const DaemonDefinition &def : a.checker->daemon_definitions())
            if (def.tag == word) location(def.place);
        if (out.empty())
            for (const Named &n : permission_names(*d))
                if (n.value == word) location(n.place);
        if (out.empty()) return nullptr;
        return out;
    }

    json capabilities() {
        return {{"capabilities",
                 {{"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", {{"includeText", true}}}}},
                  {"completionProvider", {{"triggerCharacters", {"<"}}}},
                  {"hoverProvider", true},
                  {"definitionProvider", true}}},
                {"serverInfo", {{"name", "dctl"}, {"version", DCTL_VERSION}}}};
    }

    void initialize(const json &params) {
        if (params.contains("rootUri") && params["rootUri"].is_string())
            workspace = uri_path(params["rootUri"].get<std::string>());
        else if (params.contains("rootPath") && params["rootPath"].is_string())
            workspace = params["rootPath"].get<std::string>();
    }

    void dispatch(const json &msg) {
        if (!msg.is_object() || !msg.contains("method") || !msg["method"].is_string()) {
            if (msg.is_object() && msg.contains("id") && !msg.contains("method")) return;  // a response
            error(msg.is_object() && msg.contains("id") ? msg["id"] : json(nullptr), kInvalidRequest,
                  "not a request or notification");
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
                initialize(params);
                initialized = true;
                return respond(id, capabilities());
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
            if (method == "textDocument/didOpen") return did_open(params);
            if (method == "textDocument/didChange") return did_change(params);
            if (method == "textDocument/didSave") return did_save(params);
            if (method == "textDocument/didClose") return did_close(params);
            if (!request) return;
            if (method == "textDocument/completion") return respond(id, completion(params));
            if (method == "textDocument/hover") return respond(id, hover(params));
            if (method == "textDocument/definition") return respond(id, definition(params));
            error(id, kMethodNotFound, "no method " + method);
        } catch (const json::exception &e) {
            if (request) error(id, kInvalidParams, std::string("bad parameters: ") + e.what());
        } catch (const std::exception &e) {
            if (request) error(id, kInternalError, e.what());
        }
    }
};

LspServer::LspServer(Send send) : impl_(std::make_unique<Impl>()) { impl_->send = std::move(send); }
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
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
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
