// dctl lsp: from a change of a 100 KB definition file to its diagnostics
// written as JSON, through the server as the editor drives it.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "lsp/server.h"

namespace {

using json = nlohmann::json;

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

void diagnostics_of_a_change(benchmark::State &state) {
    const std::string uri = "file:///nonexistent/bench/usr/lib/dd/bench.dml";
    const std::string text = definition_file();
    size_t bytes = 0, diagnostics = 0;
    dctl::LspServer server([&](const std::string &body) {
        bytes += body.size();
        if (body.find("publishDiagnostics") != std::string::npos)
            diagnostics = json::parse(body)["params"]["diagnostics"].size();
    });
    server.handle(json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}}.dump());
    server.handle(json{{"jsonrpc", "2.0"},
                       {"method", "textDocument/didOpen"},
                       {"params", {{"textDocument", {{"uri", uri}, {"languageId", "dml"}, {"version", 1}, {"text", text}}}}}}
                      .dump());
    // The message as it comes from the editor: parsing it is part of the change.
    const std::string change = json{{"jsonrpc", "2.0"},
                                    {"method", "textDocument/didChange"},
                                    {"params",
                                     {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                      {"contentChanges", {{{"text", text}}}}}}}
                                   .dump();
    for (auto _ : state) server.handle(change);
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    state.counters["file_bytes"] = double(text.size());
    state.counters["diagnostics"] = double(diagnostics);
}
BENCHMARK(diagnostics_of_a_change)->Name("lsp/diagnostics_100KB")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
