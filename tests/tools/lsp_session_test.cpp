// dctl lsp as an editor meets it: scripted messages in, every message out
// compared as JSON.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "dctl_run.h"
#include "lsp/framing.h"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

struct Session {
    std::vector<json> out;
    int status = -1;
};

// Runs dctl lsp on the framed input and splits what it wrote into messages.
Session run_lsp(const std::string &input) {
    FILE *in = std::tmpfile(), *out = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::fflush(in);
    std::rewind(in);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(in), STDIN_FILENO);
        dup2(fileno(out), STDOUT_FILENO);
        execl(DCTL_PATH, DCTL_PATH, "lsp", static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Session s;
    s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::rewind(out);
    dctl::FrameReader reader([&](char *buf, size_t n) { return std::fread(buf, 1, n, out); },
                             size_t(1) << 24);
    std::string body;
    while (reader.next(body) == dctl::Frame::kMessage) s.out.push_back(json::parse(body));
    std::fclose(in);
    std::fclose(out);
    return s;
}

std::string framed(const json &j) { return dctl::frame(j.dump()); }

json request(int id, const std::string &method, json params) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

json notification(const std::string &method, json params) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

json range(int l1, int c1, int l2, int c2) {
    return {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}};
}

void write_file(const fs::path &p, const std::string &text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

class LspSession : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/dctl-lsp-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        write_file(root / "usr/lib/dd/a.dml",
                   "<daemon-table>\n  <daemon-entry>\n    <name>rtmd</name>\n  </daemon-entry>\n"
                   "</daemon-table>\n");
        a_uri = "file://" + (root / "usr/lib/dd/a.dml").string();
        b_path = (root / "usr/lib/dd/b.dml").string();
        b_uri = "file://" + b_path;
        write_file(b_path, broken);
    }
    void TearDown() override { fs::remove_all(root); }

    json at(int line, int character) {
        return {{"textDocument", {{"uri", b_uri}}}, {"position", {{"line", line}, {"character", character}}}};
    }

    fs::path root;
    std::string a_uri, b_path, b_uri;
    // The ü before the clash moves its UTF-16 column one short of its byte column.
    const std::string broken =
        "<daemon-table>\n  <daemon-entry>\n    <!-- ü --><name>rtmd</name>\n    <prodcut>x</prodcut>\n"
        "  </daemon-entry>\n</daemon-table>\n";
    const std::string mended =
        "<daemon-table>\n  <daemon-entry>\n    <name>snmpd</name>\n  </daemon-entry>\n"
        "</daemon-table>\n";
};

TEST_F(LspSession, ScriptedSession) {
    std::string in;
    in += framed(request(1, "initialize", {{"rootUri", "file://" + root.string()}, {"capabilities", json::object()}}));
    in += framed(notification("initialized", json::object()));
    in += framed(notification("textDocument/didOpen",
                              {{"textDocument", {{"uri", b_uri}, {"languageId", "dml"}, {"version", 1}, {"text", broken}}}}));
    in += framed(request(2, "textDocument/completion", at(3, 5)));
    in += framed(request(3, "textDocument/hover", at(2, 17)));
    in += framed(request(4, "textDocument/definition", at(2, 23)));
    in += dctl::frame("{\"jsonrpc\": \"2.0\", \"id\": ");
    in += framed(request(5, "textDocument/hover", {{"textDocument", {{"uri", b_uri}}}}));
    in += framed(notification("textDocument/didChange",
                              {{"textDocument", {{"uri", b_uri}, {"version", 2}}},
                               {"contentChanges", {{{"text", mended}}}}}));
    in += framed(request(6, "shutdown", nullptr));
    in += framed(notification("exit", nullptr));
    Session s = run_lsp(in);
    EXPECT_EQ(s.status, 0);
    ASSERT_EQ(s.out.size(), 9u);

    const json &init = s.out[0];
    EXPECT_EQ(init["id"], 1);
    EXPECT_EQ(init["result"]["capabilities"]["textDocumentSync"]["change"], 1);
    EXPECT_EQ(init["result"]["capabilities"]["hoverProvider"], true);
    EXPECT_EQ(init["result"]["capabilities"]["definitionProvider"], true);

    // The same diagnostics as dctl check of the tree, at the same places.
    const json &diags = s.out[1];
    EXPECT_EQ(diags["method"], "textDocument/publishDiagnostics");
    EXPECT_EQ(diags["params"]["uri"], b_uri);
    std::string lines;
    const char *words[] = {"", "error", "warning", "note"};
    for (const json &d : diags["params"]["diagnostics"]) {
        int line = d["range"]["start"]["line"].get<int>() + 1;
        int column = d["range"]["start"]["character"].get<int>() + 1;
        if (line == 3 && column > 10) ++column;  // the two bytes of ü are one UTF-16 unit
        lines += b_path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                 words[d["severity"].get<int>()] + ": " + d["message"].get<std::string>() + "\n";
    }
    dctl::test::Run check = dctl::test::run_dctl({"--root", root.string(), "check"});
    std::string expected;
    std::istringstream check_lines(check.out);
    for (std::string l; std::getline(check_lines, l);)
        if (l.starts_with(b_path + ":")) expected += l + "\n";
    EXPECT_EQ(lines, expected);
    ASSERT_FALSE(expected.empty());
    json clash;
    for (const json &d : diags["params"]["diagnostics"])
        if (d.contains("relatedInformation")) clash = d;
    EXPECT_EQ(clash, json({{"range", range(2, 14, 2, 20)},
                           {"severity", 1},
                           {"source", "dctl"},
                           {"message", "daemon tag \"rtmd\" is already defined at " +
                                           (root / "usr/lib/dd/a.dml").string() + ":3:5"},
                           {"relatedInformation",
                            {{{"location", {{"uri", a_uri}, {"range", range(2, 4, 2, 10)}}},
                              {"message", "first defined here"}}}}}));

    // The children of daemon-entry, no section element.
    std::vector<std::string> labels;
    for (const json &item : s.out[2]["result"]) labels.push_back(item["label"]);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "product"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "init-passthru"), labels.end());
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "daemon-entry"), labels.end());
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "require-entry"), labels.end());

    EXPECT_EQ(s.out[3]["id"], 3);
    EXPECT_TRUE(s.out[3]["result"]["contents"]["value"].get<std::string>().starts_with(
        "<name>\n\nText: the daemon's tag"));

    EXPECT_EQ(s.out[4], json({{"jsonrpc", "2.0"},
                              {"id", 4},
                              {"result",
                               {{{"uri", a_uri}, {"range", range(2, 4, 2, 10)}},
                                {{"uri", b_uri}, {"range", range(2, 14, 2, 20)}}}}}));

    EXPECT_EQ(s.out[5]["id"], nullptr);
    EXPECT_EQ(s.out[5]["error"]["code"], -32700);
    EXPECT_EQ(s.out[6]["id"], 5);
    EXPECT_EQ(s.out[6]["error"]["code"], -32602);

    // Mended: the file's diagnostics are cleared.
    EXPECT_EQ(s.out[7], json({{"jsonrpc", "2.0"},
                              {"method", "textDocument/publishDiagnostics"},
                              {"params", {{"uri", b_uri}, {"diagnostics", json::array()}}}}));
    EXPECT_EQ(s.out[8], json({{"jsonrpc", "2.0"}, {"id", 6}, {"result", nullptr}}));
}

TEST_F(LspSession, HostileFramingAndEnd) {
    const std::string init = framed(request(1, "initialize", json::object()));
    struct Case {
        const char *what;
        std::string input;
        std::vector<int> codes;  // error codes of the answers after initialize's
    } cases[] = {
        {"over the bound", "Content-Length: 20000000\r\n\r\n" + std::string(20000000, 'x') + init,
         {-32600}},
        {"no length", "Content-Type: x\r\n\r\n" + init, {-32700}},
        {"length not a number", "Content-Length: 1x\r\n\r\n" + init, {-32700}},
        {"not an object", framed(json::array({1, 2})) + init, {-32600}},
        {"deep nesting", dctl::frame(std::string(100000, '[') + std::string(100000, ']')) + init,
         {-32600}},
        {"id of no kind", framed({{"jsonrpc", "2.0"}, {"id", {{"a", 1}}}, {"method", "shutdown"}}) + init,
         {-32600}},
        {"before initialize", framed(request(7, "textDocument/hover", at(0, 0))) + init, {-32002}},
        {"unknown method", init + framed(request(2, "no/such", nullptr)), {-32601}},
        {"truncated header", init + "Content-Len", {}},
        {"truncated body", init + "Content-Length: 100\r\n\r\n{", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Session s = run_lsp(c.input);
        EXPECT_EQ(s.status, 1) << "no shutdown came, the input ended";
        std::vector<int> codes;
        bool initialized = false;
        for (const json &m : s.out) {
            if (m.contains("result") && m["id"] == 1) initialized = true;
            if (m.contains("error")) codes.push_back(m["error"]["code"]);
        }
        EXPECT_TRUE(initialized);
        EXPECT_EQ(codes, c.codes);
    }
}

}  // namespace
