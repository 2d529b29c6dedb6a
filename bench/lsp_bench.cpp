// dctl lsp as the editor drives it: diagnostics after a change of a 100 KB
// file; on a generated tree of 1 MB, diagnostics after a keystroke, permission
// completion and go to definition in the server itself; and the real server
// fed one change every 20 ms for 5 s, then asked for a completion.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "corpus.h"
#include "lsp/framing.h"
#include "lsp/server.h"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 250 entries of about 400 bytes, every tenth with an unknown element.
std::string definition_file() {
    std::string text = "<daemon-table>\n  <default-package>bench</default-package>\n";
    for (int i = 0; text.size() < 100 * 1024; ++i) {
        std::string tag = "benchd" + std::to_string(i);
        text += "  <daemon-entry>\n    <name>" + tag + "</name>\n    <product>vx480 vx960</product>\n" +
                "    <binary>/opt/sbin/" + tag + "</binary>\n    <config>/etc/" + tag + ".conf</config>\n" +
                "    <description>The benchmark daemon number " + std::to_string(i) + "</description>\n" +
                "    <init-args>-N -d</init-args>\n    <restart hidden/>\n    <optional/>\n" +
                "    <init-passthru>\n      <init-product>vx960</init-product>\n" +
                "      <init-line>start " + tag + "</init-line>\n    </init-passthru>\n" +
                (i % 10 == 0 ? "    <pid-nmae>x</pid-nmae>\n" : "") + "  </daemon-entry>\n";
    }
    return text + "</daemon-table>\n";
}

json request(int id, const std::string &method, json params) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

json notification(const std::string &method, json params) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

json position(std::string_view text, size_t offset) {
    size_t line = 0, start = 0;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') ++line, start = i + 1;
    return {{"line", line}, {"character", offset - start}};  // the tree is ASCII
}

void diagnostics_of_a_change(benchmark::State &state) {
    const std::string uri = "file:///nonexistent/bench/usr/lib/dd/bench.dml";
    const std::string text = definition_file();
    size_t bytes = 0, diagnostics = 0;
    dctl::LspServer server([&](const std::string &body) {
        bytes += body.size();
        if (body.find("publishDiagnostics") != std::string::npos)
            diagnostics = json::parse(body)["params"]["diagnostics"].size();
    });
    server.handle(request(1, "initialize", json::object()).dump());
    server.handle(notification("textDocument/didOpen",
                               {{"textDocument", {{"uri", uri}, {"languageId", "dml"}, {"version", 1}, {"text", text}}}})
                      .dump());
    // The message as it comes from the editor: parsing it is part of the change.
    const std::string change = notification("textDocument/didChange",
                                            {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                             {"contentChanges", {{{"text", text}}}}})
                                   .dump();
    for (auto _ : state) server.handle(change);
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    state.counters["file_bytes"] = double(text.size());
    state.counters["diagnostics"] = double(diagnostics);
}
BENCHMARK(diagnostics_of_a_change)->Name("lsp/diagnostics_100KB")->Unit(benchmark::kMillisecond);

// The generated tree at about 1 MB (40 files, 2,600 daemons), written once
// below a temporary directory; the open file is its first.
struct Tree {
    fs::path root;
    size_t bytes = 0;
    std::string path, uri, text;
    Tree() {
        char dir[] = "/tmp/dctl-lsp-bench-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        root = dir;
        const vorex::bench::CorpusShape shape{40, 2600, 480};
        std::vector<vorex::bench::CorpusFile> files = vorex::bench::definition_tree(shape);
        for (const vorex::bench::CorpusFile &f : files) {
            fs::create_directories((root / f.path).parent_path());
            std::ofstream(root / f.path, std::ios::binary) << f.text;
            bytes += f.text.size();
        }
        // base.dml holds daemons and the permissions.
        path = (root / files[0].path).string();
        uri = "file://" + path;
        text = files[0].text;
    }
    ~Tree() { fs::remove_all(root); }
    json at(size_t offset) const { return {{"textDocument", {{"uri", uri}}}, {"position", position(text, offset)}}; }
    json open() const {
        return notification("textDocument/didOpen",
                            {{"textDocument", {{"uri", uri}, {"languageId", "dml"}, {"version", 1}, {"text", text}}}});
    }
    // Where a keystroke lands: the text of the first description.
    size_t typing_place() const { return text.find("</description>"); }
};

const Tree &tree() {
    static Tree t;
    return t;
}

// A server on the tree with its file open, counting what it writes.
struct InProcess {
    size_t answers = 0, diagnostics = 0;
    json last;
    dctl::LspServer server{[this](const std::string &body) {
        json j = json::parse(body);
        if (j.contains("id")) ++answers, last = std::move(j);
        else if (j.value("method", "") == "textDocument/publishDiagnostics") ++diagnostics;
    }};
    InProcess() {
        server.handle(request(1, "initialize", {{"rootUri", "file://" + tree().root.string()},
                                                {"capabilities", json::object()}})
                          .dump());
        server.handle(notification("initialized", json::object()).dump());
        server.handle(tree().open().dump());
    }
};

void tree_diagnostics_after_a_keystroke(benchmark::State &state) {
    InProcess lsp;
    const Tree &t = tree();
    // Full text each time, which a server without incremental sync gets too.
    std::string typed = t.text;
    typed.insert(t.typing_place(), "x");
    const std::string texts[2] = {
        notification("textDocument/didChange", {{"textDocument", {{"uri", t.uri}, {"version", 2}}},
                                                {"contentChanges", {{{"text", typed}}}}})
            .dump(),
        notification("textDocument/didChange", {{"textDocument", {{"uri", t.uri}, {"version", 3}}},
                                                {"contentChanges", {{{"text", t.text}}}}})
            .dump()};
    size_t i = 0;
    for (auto _ : state) lsp.server.handle(texts[i++ % 2]);
    state.counters["tree_bytes"] = double(t.bytes);
    state.counters["publishes"] = double(lsp.diagnostics) / double(state.iterations());
}
BENCHMARK(tree_diagnostics_after_a_keystroke)->Name("lsp/tree_1MB/diagnostics_after_a_keystroke")
    ->Unit(benchmark::kMillisecond);

void tree_request(benchmark::State &state, const char *method, size_t offset) {
    InProcess lsp;
    const std::string message = request(2, method, tree().at(offset)).dump();
    for (auto _ : state) lsp.server.handle(message);
    if (!lsp.last.contains("result") || lsp.last["result"].empty()) state.SkipWithError("no answer");
    state.counters["results"] = double(lsp.last["result"].size());
}

void tree_permission_completion(benchmark::State &state) {
    const std::string &text = tree().text;
    // Inside the name of the first require-entry.
    size_t at = text.find("<name>", text.find("<require-entry>")) + 6;
    tree_request(state, "textDocument/completion", at);
}
BENCHMARK(tree_permission_completion)->Name("lsp/tree_1MB/permission_completion")
    ->Unit(benchmark::kMillisecond);

void tree_definition(benchmark::State &state) {
    const std::string &text = tree().text;
    // The tag of the first daemon entry: its definition in this file.
    size_t at = text.find("<name>", text.find("<daemon-entry>")) + 7;
    tree_request(state, "textDocument/definition", at);
}
BENCHMARK(tree_definition)->Name("lsp/tree_1MB/definition")->Unit(benchmark::kMillisecond);

// dctl lsp in its own process over pipes, as an editor runs it.
class Child {
  public:
    Child() {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            for (int fd : {in[0], in[1], out[0], out[1], null}) close(fd);
            execl(DCTL_PATH, DCTL_PATH, "lsp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Child() {
        close(to_);
        close(from_);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    void send(const json &j) {
        std::string f = dctl::frame(j.dump());
        for (size_t at = 0; at < f.size();) {
            ssize_t n = write(to_, f.data() + at, f.size() - at);
            if (n <= 0) std::abort();
            at += size_t(n);
        }
    }
    // The answer to id; what comes before it (diagnostics) is passed over.
    json answer(int id) {
        std::string body;
        while (reader_.next(body) == dctl::Frame::kMessage) {
            json j = json::parse(body);
            if (j.contains("id") && j["id"] == id) return j;
        }
        std::abort();
    }
    // Drains what the server wrote, so that it never waits on a full pipe.
    void drain() {
        pollfd p{from_, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            char buf[65536];
            ssize_t n = read(from_, buf, sizeof buf);
            if (n <= 0) break;
            pending_.append(buf, size_t(n));
        }
    }

  private:
    pid_t pid_;
    int to_ = -1, from_ = -1;
    std::string pending_;
    size_t used_ = 0;
    dctl::FrameReader reader_{[this](char *buf, size_t n) -> size_t {
                                  if (used_ == pending_.size()) {
                                      pending_.clear();
                                      used_ = 0;
                                      ssize_t r = read(from_, buf, n);
                                      return r > 0 ? size_t(r) : 0;
                                  }
                                  size_t take = std::min(n, pending_.size() - used_);
                                  pending_.copy(buf, take, used_);
                                  used_ += take;
                                  return take;
                              },
                              size_t(64) << 20};
};

void completion_after_a_stream_of_changes(benchmark::State &state) {
    const Tree &t = tree();
    for (auto _ : state) {
        Child lsp;
        lsp.send(request(1, "initialize", {{"rootUri", "file://" + t.root.string()}, {"capabilities", json::object()}}));
        json init = lsp.answer(1);
        const bool incremental = init["result"]["capabilities"]["textDocumentSync"].value("change", 1) == 2;
        lsp.send(notification("initialized", json::object()));
        lsp.send(t.open());
        // One character typed every 20 ms for 5 s into the first description.
        std::string text = t.text;
        const size_t at = t.typing_place();
        const json where = position(text, at);
        auto next = Clock::now();
        for (int version = 2; version < 252; ++version) {
            json change = {{"text", "x"},
                           {"range", {{"start", where}, {"end", where}}}};
            text.insert(at, "x");
            if (!incremental) change = {{"text", text}};
            lsp.send(notification("textDocument/didChange",
                                  {{"textDocument", {{"uri", t.uri}, {"version", version}}},
                                   {"contentChanges", json::array({change})}}));
            lsp.drain();
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
        size_t name = text.find("<name>", text.find("<require-entry>")) + 6;
        auto asked = Clock::now();
        lsp.send(request(2, "textDocument/completion",
                         {{"textDocument", {{"uri", t.uri}}}, {"position", position(text, name)}}));
        json answer = lsp.answer(2);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - asked).count());
        if (!answer.contains("result") || answer["result"].empty()) state.SkipWithError("no completion");
    }
}
BENCHMARK(completion_after_a_stream_of_changes)->Name("lsp/tree_1MB/completion_after_5s_of_keystrokes")
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
