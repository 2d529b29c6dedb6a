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

// What one run left behind: the messages in the order they were written, and the exit status, or
// -1 when the process did not exit by itself.
struct Session {
    std::vector<json> out;
    int status = -1;
};

// Runs dctl lsp on the framed input and splits what it wrote into messages.
Session run_lsp(const std::string &input) {
    // Files stand in for pipes: the whole input is there before the server starts and the output
    // is read after it ends, so neither side can block on a full pipe, not even with 20 MB of
    // input.
    FILE *in = std::tmpfile(), *out = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::fflush(in);
    // The child inherits the file's offset along with the descriptor, so the input has to be
    // written out and set back to its start here, or the server would begin reading at the end.
    std::rewind(in);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(in), STDIN_FILENO);
        dup2(fileno(out), STDOUT_FILENO);
        execl(DCTL_PATH, DCTL_PATH, "lsp", static_cast<char *>(nullptr));
        // Reached only if execl failed. _exit leaves without running the test program's exit
        // handlers a second time, and 127 matches no status the tests expect.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Session s;
    // A server ended by a signal gets -1, so a crash cannot pass for either of the statuses the
    // tests expect, 0 after a shutdown and 1 without one.
    s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The server's writes moved the offset this process shares with it, so the output is read from
    // the start again.
    std::rewind(out);
    // Bodies are bounded at 2^24 = 16777216 bytes. Reading stops at the first result that is no
    // whole message, the end of the output among them; a body that is not JSON makes json::parse
    // throw.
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
    // The stream below is a temporary that closes with its statement, so the text is written out
    // before a server is started.
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// The answer to request id, or null.
json answer(const Session &s, const json &id) {
    // Messages with a method are left out because the server numbers its own requests too, and its
    // id 1 can meet the client's id 1.
    for (const json &m : s.out)
        if (m.contains("id") && m["id"] == id && !m.contains("method")) return m;
    return nullptr;
}

// The diagnostics published for uri, each publication's messages joined.
std::vector<std::string> published(const Session &s, const std::string &uri) {
    // One string per publication in the order sent, so the size tells how often the file was
    // published and back() is its latest state. An empty string is a publication that cleared the
    // file.
    std::vector<std::string> out;
    for (const json &m : s.out)
        if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri) {
            std::string all;
            for (const json &d : m["params"]["diagnostics"])
                all += std::to_string(d["range"]["start"]["line"].get<int>() + 1) + ": " +
                       d["message"].get<std::string>() + "\n";
            out.push_back(all);
        }
    return out;
}

std::vector<std::string> labels_of(const json &items) {
    std::vector<std::string> out;
    for (const json &i : items) out.push_back(i["label"]);
    std::sort(out.begin(), out.end());
    return out;
}

// A tree of two files as an author edits it: b.dml holds a misspelt element,
// a daemon named in a commit setting, and a permission.
class LspEditing : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the name it chose over the six X, so this has to be a writable array and
        // not a literal. Each test gets a tree of its own and can run beside others.
        char dir[] = "/tmp/dctl-lsp-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        write_file(root / "usr/lib/dd/a.dml", a_text);
        write_file(root / "usr/lib/dd/b.dml", b_text);
        a_uri = "file://" + (root / "usr/lib/dd/a.dml").string();
        b_uri = "file://" + (root / "usr/lib/dd/b.dml").string();
    }
    void TearDown() override { fs::remove_all(root); }

    json at(const std::string &uri, int line, int character) {
        return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
    }
    // The opening of a session: initialize under id 1, then initialized. Snippet support is
    // announced here, and CompletionByContext relies on it for the items whose text holds $0. The
    // options reach the server as initializationOptions.
    std::string start(json options = json::object()) {
        json caps = {{"textDocument", {{"completion", {{"completionItem", {{"snippetSupport", true}}}}}}}};
        return framed(request(1, "initialize", {{"rootUri", "file://" + root.string()},
                                                {"capabilities", caps},
                                                {"initializationOptions", std::move(options)}})) +
               framed(notification("initialized", json::object()));
    }
    // From here on the server reads this text in place of the file on disk, so a test can open
    // b.dml with a text that differs from the saved one.
    std::string open(const std::string &uri, const std::string &text) {
        return framed(notification("textDocument/didOpen",
                                   {{"textDocument", {{"uri", uri}, {"languageId", "dml"}, {"version", 1}, {"text", text}}}}));
    }
    // shutdown before exit is what makes the status 0. Id 99 is taken by it, so a test's own
    // requests must use other numbers.
    std::string end() { return framed(request(99, "shutdown", nullptr)) + framed(notification("exit", nullptr)); }

    fs::path root;
    std::string a_uri, b_uri;
    const std::string a_text =
        "<daemon-table>\n"
        "  <daemon-entry>\n"
        "    <name>rtmd</name>\n"
        "    <ui-name>routing</ui-name>\n"
        "  </daemon-entry>\n"
        "  <daemon-entry>\n"
        "    <name>acsd</name>\n"
        "  </daemon-entry>\n"
        "</daemon-table>\n";
    const std::string b_text =
        "<definitions>\n"
        "  <daemon-table>\n"
        "    <daemon-entry>\n"
        "      <name>snmpd</name>\n"
        "      <prodcut>vx480</prodcut>\n"
        "      <dyndb-commit>rtmd</dyndb-commit>\n"
        "      <init-passthru>\n"
        "        <init-line>x</init-line>\n"
        "      </init-passthru>\n"
        "    </daemon-entry>\n"
        "  </daemon-table>\n"
        "  <require-table>\n"
        "    <require-entry>\n"
        "      <name>trace</name>\n"
        "      <alias>tracing</alias>\n"
        "    </require-entry>\n"
        "  </require-table>\n"
        "</definitions>\n";
};

// A smaller tree: two saved files that define the same daemon tag. b.dml is on disk in its broken
// form, so dctl check and the server can be compared on one text.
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

// A whole session in one input. Of the positions asked about, 3,5 is just after the opening
// bracket of the misspelt tag, 2,17 is inside the name tag and 2,23 inside rtmd, with ü counted as
// one.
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
    // Each answer after the diagnostics it is read against, however the input came in.
    std::vector<json> order;
    for (const json &m : s.out) order.push_back(m.contains("method") ? m["method"] : m.value("id", json()));
    const json publication = "textDocument/publishDiagnostics";
    // Stops the test on any other order, because everything below picks messages by index: 0 is
    // initialize, 1 and 7 the publications, 5 the parse error.
    ASSERT_EQ(order, std::vector<json>({1, publication, 2, 3, 4, nullptr, 5, publication, 6}));

    const json &init = s.out[0];
    EXPECT_EQ(init["id"], 1);
    // 2 is incremental sync: changes may come as ranges, which the LspEditing tests send, and a
    // change without a range still replaces the whole text, as in this session.
    EXPECT_EQ(init["result"]["capabilities"]["textDocumentSync"]["change"], 2);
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
        // check counts bytes and the server UTF-16 units. ü sits at column 10, so what follows it
        // on that line is one short: the clash comes as character 14, column 15, and check prints
        // 16.
        if (line == 3 && column > 10) ++column;  // the two bytes of ü are one UTF-16 unit
        lines += b_path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                 words[d["severity"].get<int>()] + ": " + d["message"].get<std::string>() + "\n";
    }
    // The server checks the texts, not the system below the root.
    dctl::test::Run check =
        dctl::test::run_dctl({"--root", root.string(), "check", "--no-path-checks"});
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
                           {"code", "DML311"},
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

    // rtmd is defined twice, so both places come back, a.dml's first. Each range is the six
    // characters of the name tag, not the word in it.
    EXPECT_EQ(s.out[4], json({{"jsonrpc", "2.0"},
                              {"id", 4},
                              {"result",
                               {{{"uri", a_uri}, {"range", range(2, 4, 2, 10)}},
                                {{"uri", b_uri}, {"range", range(2, 14, 2, 20)}}}}}));

    // The frame was whole but its JSON was cut off after the id's colon, so there is no id to
    // answer to and the parse error goes out with a null one. The session goes on after it.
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

// Each case puts something the server must refuse, or a cut-off end, beside a good initialize. The
// test passes when that initialize is still answered and the errors are the expected ones and no
// more.
TEST_F(LspSession, HostileFramingAndEnd) {
    const std::string init = framed(request(1, "initialize", json::object()));
    // A body that would be answered if it were taken for a message.
    const std::string body = request(9, "no/such", nullptr).dump();
    // A true length, followed in three cases by something that gets the header refused. The body
    // must then be skipped; read as a message it would earn an error of its own and add a code to
    // the list.
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    std::string many_lines;
    // 65 lines and the Content-Length before them make 66, past the bound of 64.
    for (int i = 0; i < 65; ++i) many_lines += "X-Line: " + std::to_string(i) + "\r\n";
    // -32700 is for input that cannot be read as a frame or as JSON, -32600 for what is readable
    // but not acceptable as a request, -32002 for a request before initialize. 2^64 is one more
    // than 64 bits hold and so counts as no number, while 10^12 fits and is merely too long.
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
        // A refused header's body is passed over, however it was refused.
        {"header line over 4096 bytes", length + "X-Long: " + std::string(5000, 'x') + "\r\n\r\n" + body + init,
         {-32700}},
        {"more than 64 header lines", length + many_lines + "\r\n" + body + init, {-32700}},
        {"two lengths", length + "Content-Length: 3\r\n\r\n" + body + init, {-32700}},
        {"length of 2^64", "Content-Length: 18446744073709551616\r\n\r\n" + body + init, {-32700}},
        {"length of 10^12", "Content-Length: 1000000000000\r\n\r\n" + body + init, {-32600}},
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

// One session: open the document, then shut down; every message out.
Session open_one(const std::string &uri, const std::string &text, const json &more = nullptr) {
    // No rootUri is given, so the server has to find the tree from the document's own path; the
    // clashes with a.dml that the callers look for depend on that.
    std::string in = framed(request(1, "initialize", json::object()));
    in += framed(notification("initialized", json::object()));
    in += framed(notification("textDocument/didOpen",
                              {{"textDocument", {{"uri", uri}, {"languageId", "dml"}, {"version", 1}, {"text", text}}}}));
    if (!more.is_null()) in += framed(more);
    in += framed(request(9, "shutdown", nullptr));
    in += framed(notification("exit", nullptr));
    return run_lsp(in);
}

// The first diagnostics published for uri, whole.
const json *first_published(const Session &s, const std::string &uri) {
    // The pointer leads into s.out, so the session must outlive it. Null means that the file had
    // no publication at all, which callers assert before they look inside.
    for (const json &m : s.out)
        if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri) return &m;
    return nullptr;
}

TEST_F(LspSession, PositionsCountTheUtf16UnitsOfCharactersOfEveryLength) {
    // clang-format off
    struct Case { const char *what, *text; int units; };
    // Units are UTF-16 code units: one for characters of up to three UTF-8 bytes, two, a surrogate
    // pair, for four bytes. The last row adds up to 1 + 1 + 1 + 2 = 5.
    const Case kCases[] = {
        {"1 byte",  "a",            1},
        {"2 bytes", "\xc3\xbc",     1},
        {"3 bytes", "\xe2\x82\xac", 1},
        {"4 bytes", "\xf0\x9f\x98\x80", 2},
        {"all four", "a\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80", 5},
    };
    // clang-format on
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        // "    <!-- X -->" before a <name> that clashes with a.dml's: 9 units and the text's own.
        const std::string text = "<daemon-table>\n  <daemon-entry>\n    <!-- " + std::string(c.text) +
                                 " --><name>rtmd</name>\n  </daemon-entry>\n</daemon-table>\n";
        // Four blanks, five characters that open the comment, the text, and four that close it.
        // One unit gives 4 + 5 + 1 + 4 = 14; the last row gives 18, though its ten bytes would
        // make it 23.
        const int start = 4 + 5 + c.units + 4;
        Session s = open_one(b_uri, text, request(2, "textDocument/hover", at(2, start + 2)));
        const json *p = first_published(s, b_uri);
        ASSERT_NE(p, nullptr);
        json clash;
        for (const json &d : (*p)["params"]["diagnostics"])
            if (d["message"].get<std::string>().starts_with("daemon tag \"rtmd\" is already defined")) clash = d;
        EXPECT_EQ(clash["range"], range(2, start, 2, start + 6)) << (*p).dump();
        // A position the client sends is read in the same units: inside <name>, hover tells of it.
        std::string hover;
        for (const json &m : s.out)
            if (m.contains("id") && m["id"] == 2) hover = m.dump();
        EXPECT_NE(hover.find("the daemon's tag"), std::string::npos) << hover;
    }
}

TEST_F(LspSession, UrisWithEscapesInEitherCaseNameTheSameFile) {
    const fs::path dir = root / "opt/lib/dd";  // read after usr/lib/dd: the clash is reported here
    const std::string name = "b \xc3\xa9.dml";   // a blank and an e with an acute accent
    write_file(dir / name, broken);
    // Both spell the same two UTF-8 bytes; hex digits in escapes may be of either case. The
    // publication must still carry the client's spelling, since first_published compares the URI
    // as a string.
    for (const char *escaped : {"b%20%C3%A9.dml", "b%20%c3%a9.dml"}) {
        SCOPED_TRACE(escaped);
        const std::string uri = "file://" + dir.string() + "/" + escaped;
        Session s = open_one(uri, broken);
        const json *p = first_published(s, uri);
        ASSERT_NE(p, nullptr) << "published under the URI the client gave";
        // Found in its tree: the clash with the first rtmd is reported, and points at its file.
        std::string all = (*p)["params"]["diagnostics"].dump();
        // The text searched is dumped JSON, where the quotes of the message are escaped, hence the
        // backslashes.
        EXPECT_NE(all.find("daemon tag \\\"rtmd\\\" is already defined at"), std::string::npos) << all;
        EXPECT_NE(all.find("\"uri\":\"file://" + (root / "usr/lib/dd/").string()), std::string::npos) << all;
    }
}

TEST_F(LspEditing, SymbolsReferencesAndRename) {
    std::string in = start() + open(b_uri, b_text);
    in += framed(request(3, "textDocument/documentSymbol", {{"textDocument", {{"uri", b_uri}}}}));
    in += framed(request(4, "workspace/symbol", {{"query", "rtm"}}));
    json refs = at(b_uri, 5, 22);
    refs["context"] = {{"includeDeclaration", true}};
    in += framed(request(5, "textDocument/references", refs));
    json taken = at(b_uri, 5, 22), renamed = at(b_uri, 5, 22), bad = at(b_uri, 5, 22), nothing = at(b_uri, 0, 3);
    // acsd is taken in a.dml, rtmd2 is free, two words has a blank in it, and 0,3 is in the
    // definitions tag, where there is nothing to rename.
    taken["newName"] = "acsd";
    renamed["newName"] = "rtmd2";
    bad["newName"] = "two words";
    nothing["newName"] = "x";
    in += framed(request(6, "textDocument/rename", taken));
    in += framed(request(7, "textDocument/rename", renamed));
    in += framed(request(8, "textDocument/rename", bad));
    in += framed(request(9, "textDocument/rename", nothing));
    in += framed(request(40, "textDocument/prepareRename", at(b_uri, 5, 22)));
    in += framed(request(41, "textDocument/prepareRename", at(b_uri, 0, 3)));
    in += framed(request(42, "textDocument/documentHighlight", at(b_uri, 13, 14)));
    in += framed(request(43, "textDocument/foldingRange", {{"textDocument", {{"uri", b_uri}}}}));
    in += framed(request(44, "textDocument/declaration", at(b_uri, 5, 22)));
    Session s = run_lsp(in + end());
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(answer(s, 40)["result"], json({{"range", range(5, 20, 5, 24)}, {"placeholder", "rtmd"}}));
    EXPECT_EQ(answer(s, 41)["result"], nullptr);
    EXPECT_EQ(answer(s, 42)["result"], json::array({{{"range", range(13, 12, 13, 17)}, {"kind", 3}}}));
    EXPECT_EQ(answer(s, 43)["result"], json::parse(R"([{"startLine": 1, "endLine": 10}, {"startLine": 2, "endLine": 9},
                                                       {"startLine": 11, "endLine": 16}, {"startLine": 12, "endLine": 15}])"));
    // declaration answers with the name tag, 4 to 10, whereas references and rename work on the
    // word, 10 to 14.
    EXPECT_EQ(answer(s, 44)["result"], json::array({{{"uri", a_uri}, {"range", range(2, 4, 2, 10)}}}));

    // Kinds are the protocol's numbers: 2 module for a section, 5 class for a daemon, 20 key for a
    // permission. range runs through the closing tag, selectionRange is a section's opening tag or
    // an entry's name. snmpd has no ui-name and so no detail.
    EXPECT_EQ(answer(s, 3)["result"],
              json::parse(R"([
        {"name": "daemon-table", "kind": 2, "range": )" + range(1, 2, 10, 17).dump() + R"(,
         "selectionRange": )" + range(1, 2, 1, 16).dump() + R"(,
         "children": [{"name": "snmpd", "kind": 5, "range": )" + range(2, 4, 9, 19).dump() + R"(,
                       "selectionRange": )" + range(3, 12, 3, 17).dump() + R"(}]},
        {"name": "require-table", "kind": 2, "range": )" + range(11, 2, 16, 18).dump() + R"(,
         "selectionRange": )" + range(11, 2, 11, 17).dump() + R"(,
         "children": [{"name": "trace", "kind": 20, "detail": "tracing", "range": )" + range(12, 4, 15, 20).dump() + R"(,
                       "selectionRange": )" + range(13, 12, 13, 17).dump() + R"(}]}])"));
    // Part of a name is enough to find it. The use of rtmd in b.dml is not listed, since this
    // answers with definitions.
    EXPECT_EQ(answer(s, 4)["result"],
              json::array({{{"name", "rtmd"},
                            {"kind", 5},
                            {"containerName", "daemon-table"},
                            {"location", {{"uri", a_uri}, {"range", range(2, 10, 2, 14)}}}}}));
    EXPECT_EQ(answer(s, 5)["result"], json::array({{{"uri", a_uri}, {"range", range(2, 10, 2, 14)}},
                                                   {{"uri", b_uri}, {"range", range(5, 20, 5, 24)}}}));
    // -32803 is the protocol's request failed: the parameters were in order, but the rename cannot
    // be done. The message names the place of the name that is in the way.
    EXPECT_EQ(answer(s, 6)["error"]["code"], -32803);
    EXPECT_EQ(answer(s, 6)["error"]["message"],
              "daemon name \"acsd\" is already defined at " + (root / "usr/lib/dd/a.dml").string() + ":7:5");
    // The edits cover a file that was never opened, because a.dml holds the definition. Leaving it
    // out would break the commit setting that names it.
    EXPECT_EQ(answer(s, 7)["result"],
              json({{"changes",
                     {{a_uri, {{{"range", range(2, 10, 2, 14)}, {"newText", "rtmd2"}}}},
                      {b_uri, {{{"range", range(5, 20, 5, 24)}, {"newText", "rtmd2"}}}}}}}));
    EXPECT_EQ(answer(s, 8)["error"]["code"], -32803);
    EXPECT_EQ(answer(s, 9)["error"]["code"], -32803);
}

TEST_F(LspEditing, RenameRefusesEveryNameTheSpaceHas) {
    // A daemon tag clashes with a tag, a ui-name and a derived one; a
    // permission name with a name or an alias, not with a daemon's.
    struct Case {
        // 5,22 is rtmd used in b.dml, 3,13 snmpd, 13,13 trace and 14,14 the alias tracing.
        // acs-process is written in neither file, so that row tests the names worked out from
        // others.
        int line, character;
        const char *name;
        bool refused;
    } cases[] = {
        {5, 22, "acsd", true},  {5, 22, "routing", true}, {5, 22, "acs-process", true},
        {5, 22, "trace", false}, {13, 13, "tracing", true}, {13, 13, "rtmd", false},
        {14, 14, "trace", true}, {3, 13, "rtmd", true},
    };
    std::string in = start() + open(b_uri, b_text);
    int id = 10;
    for (const Case &c : cases) {
        json p = at(b_uri, c.line, c.character);
        p["newName"] = c.name;
        in += framed(request(id++, "textDocument/rename", p));
    }
    Session s = run_lsp(in + end());
    id = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        json a = answer(s, id++);
        EXPECT_EQ(a.contains("error"), c.refused) << a.dump();
    }
}

TEST_F(LspEditing, CompletionByContext) {
    std::string in = start() + open(b_uri, b_text);
    // The places are just after the start of a tag or closing tag, or at the start of a value. A
    // label with a slash in front closes the element that is open there.
    struct Case {
        const char *what;
        int line, character;
        std::vector<std::string> some;  // labels among the items
        std::vector<std::string> none;  // labels not among them
    } cases[] = {
        {"inside init-passthru", 7, 9, {"init-line", "init-product", "/init-passthru"}, {"name", "product"}},
        {"inside daemon-entry", 5, 7, {"product", "name", "init-passthru", "/daemon-entry"}, {"init-line", "daemon-entry"}},
        {"a daemon tag", 5, 20, {"rtmd", "acsd", "snmpd"}, {"trace"}},
        {"a closing tag", 3, 19, {"name"}, {"daemon-entry"}},
        {"a permission name", 13, 12, {"trace", "tracing"}, {"rtmd"}},
    };
    int id = 10;
    for (const Case &c : cases) in += framed(request(id++, "textDocument/completion", at(b_uri, c.line, c.character)));
    // A tag name written over is replaced whole; one being typed gets its end too.
    in += framed(request(30, "textDocument/completion", at(b_uri, 4, 10)));
    // Start and end are equal, so nothing is replaced and the three characters go in at column 6.
    // The cursor is then at 9, and the part to replace is 7 to 9.
    json where = {{"line", 5}, {"character", 6}};
    in += framed(notification("textDocument/didChange",
                              {{"textDocument", {{"uri", b_uri}, {"version", 2}}},
                               {"contentChanges", {{{"range", {{"start", where}, {"end", where}}}, {"text", "<op"}}}}}));
    in += framed(request(31, "textDocument/completion", at(b_uri, 5, 9)));
    Session s = run_lsp(in + end());
    id = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> labels = labels_of(answer(s, id++)["result"]);
        for (const std::string &l : c.some) EXPECT_NE(std::find(labels.begin(), labels.end(), l), labels.end()) << l;
        for (const std::string &l : c.none) EXPECT_EQ(std::find(labels.begin(), labels.end(), l), labels.end()) << l;
    }
    // Finds an item by its label or gives null. The answer is kept in a variable first, because
    // before C++23 a loop straight over a member of the temporary would read it after it is gone.
    auto item = [&](int id, const std::string &label) {
        const json items = answer(s, id)["result"];
        for (const json &i : items)
            if (i["label"] == label) return i;
        return json();
    };
    // Character 10 is in the middle of the misspelt word, yet the range covers all of it, 7 to 14.
    // The tag already has its end, so only the word is inserted.
    EXPECT_EQ(item(30, "product")["textEdit"], json({{"range", range(4, 7, 4, 14)}, {"newText", "product"}}));
    json product = item(31, "product");
    // $0 marks where the cursor lands, between the new tags, and format 2 declares the text a
    // snippet. optional is closed at once, with no place for content. product is offered although
    // op was typed: the list is not narrowed to that beginning.
    EXPECT_EQ(product["textEdit"], json({{"range", range(5, 7, 5, 9)}, {"newText", "product>$0</product>"}}));
    EXPECT_EQ(product["insertTextFormat"], 2);
    EXPECT_EQ(item(31, "optional")["textEdit"]["newText"], "optional/>");
}

TEST_F(LspEditing, ConstantsOfEachSection) {
    // Incremental changes put a <constant> in each section, the one typed in
    // two steps; completion then offers the constants of each.
    auto insert = [&](int version, int line, int character, const std::string &text) {
        json where = {{"line", line}, {"character", character}};
        return framed(notification("textDocument/didChange",
                                   {{"textDocument", {{"uri", b_uri}, {"version", version}}},
                                    {"contentChanges", {{{"range", {{"start", where}, {"end", where}}}, {"text", text}}}}}));
    };
    std::string in = start() + open(b_uri, b_text);
    in += insert(2, 14, 0, "      <constant>R</constant>\n");
    in += insert(3, 4, 0, "      <constant></constant>\n");
    in += insert(4, 4, 16, "D");
    in += insert(5, 5, 0, "      <external-id>E</external-id>\n");
    in += framed(request(10, "textDocument/completion", at(b_uri, 4, 17)));
    in += framed(request(11, "textDocument/completion", at(b_uri, 5, 20)));
    in += framed(request(12, "textDocument/completion", at(b_uri, 16, 17)));
    Session s = run_lsp(in + end());
    std::vector<std::string> daemon = labels_of(answer(s, 10)["result"]), ext = labels_of(answer(s, 11)["result"]),
                             permission = labels_of(answer(s, 12)["result"]);
    // The offers are made from names in the tree: DAE_RTMD and EXT_DAE_RTMD from the daemon rtmd
    // in a.dml, REQ_TRACE from the permission trace. None of the three is written in either text.
    EXPECT_NE(std::find(daemon.begin(), daemon.end(), "DAE_RTMD"), daemon.end());
    EXPECT_EQ(std::find(daemon.begin(), daemon.end(), "REQ_TRACE"), daemon.end());
    EXPECT_NE(std::find(ext.begin(), ext.end(), "EXT_DAE_RTMD"), ext.end());
    EXPECT_NE(std::find(permission.begin(), permission.end(), "REQ_TRACE"), permission.end());
    EXPECT_EQ(std::find(permission.begin(), permission.end(), "DAE_RTMD"), permission.end());
}

TEST_F(LspEditing, KeepingUp) {
    std::string in = start() + open(b_uri, b_text);
    // A cancel that comes first still reaches its request.
    in += framed(notification("$/cancelRequest", {{"id", 20}}));
    in += framed(request(20, "textDocument/documentSymbol", {{"textDocument", {{"uri", b_uri}}}}));
    // Two changes of ranges in a row, the second on the first's text: the misspelt element mended.
    json open_tag = {{"range", range(4, 7, 4, 14)}, {"text", "product"}};
    // Columns 22 to 29 still fit because product is as long as prodcut. Between the two changes
    // the tags do not match, a state whose messages must not be the last ones.
    json close_tag = {{"range", range(4, 22, 4, 29)}, {"text", "product"}};
    in += framed(notification("textDocument/didChange", {{"textDocument", {{"uri", b_uri}, {"version", 2}}},
                                                         {"contentChanges", {open_tag}}}));
    in += framed(notification("textDocument/didChange", {{"textDocument", {{"uri", b_uri}, {"version", 3}}},
                                                         {"contentChanges", {close_tag}}}));
    in += framed(request(21, "textDocument/documentSymbol", {{"textDocument", {{"uri", b_uri}}}}));
    Session s = run_lsp(in + end());
    // -32800 is the protocol's code for a cancelled request; even so the request gets its answer.
    EXPECT_EQ(answer(s, 20)["error"]["code"], -32800);
    EXPECT_TRUE(answer(s, 21)["result"].is_array());
    // However the changes came together, the last diagnostics are of the last text.
    std::vector<std::string> b = published(s, b_uri);
    ASSERT_FALSE(b.empty());
    // No message may mention either spelling any more. The one on the missing help stays, which
    // shows that the text was checked and not merely cleared.
    EXPECT_EQ(b.back().find("prod"), std::string::npos) << b.back();
    EXPECT_NE(b.back().find("<require-entry> without <help>"), std::string::npos) << b.back();
}

TEST_F(LspEditing, AnUnfinishedTagCostsOnlyItself) {
    std::string typing = b_text;
    typing.insert(typing.find("      <dyndb-commit>"), "      <prod\n");
    typing.insert(typing.find("      <name>trace"), "      <vieww/>\n");
    std::string in = start() + open(b_uri, typing);
    in += framed(request(10, "textDocument/documentSymbol", {{"textDocument", {{"uri", b_uri}}}}));
    Session s = run_lsp(in + end());
    std::vector<std::string> b = published(s, b_uri);
    ASSERT_EQ(b.size(), 1u);
    // What check says of the text as it stands, and what it says after the tag.
    EXPECT_NE(b[0].find("7: closing tag </dyndb-commit> does not match <prod>"), std::string::npos) << b[0];
    EXPECT_NE(b[0].find("unknown element <vieww>"), std::string::npos) << b[0];
    EXPECT_NE(b[0].find("5: unknown element <prodcut>"), std::string::npos) << b[0];
    json symbols = answer(s, 10)["result"];
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[1]["children"][0]["name"], "trace");
}

TEST_F(LspEditing, WhatBelongsToTheTree) {
    // A file not yet saved, one in the override directory, and one the
    // initializationOptions name the override directory for.
    write_file(root / "etc/dd/x.dml", "<daemon-table><daemon-entry><name>rtmd</name></daemon-entry></daemon-table>\n");
    write_file(root / "srv/dd/y.dml", "<daemon-table><daemon-entry><name>rtmd</name></daemon-entry></daemon-table>\n");
    const std::string new_uri = "file://" + (root / "usr/lib/dd/new.dml").string();
    const std::string x_uri = "file://" + (root / "etc/dd/x.dml").string();
    const std::string clash = "daemon tag \"rtmd\" is already defined at " + (root / "usr/lib/dd/a.dml").string() + ":3:5";
    std::string in = start() + open(new_uri, "<daemon-table><daemon-entry><name>rtmd</name></daemon-entry></daemon-table>\n");
    in += open(x_uri, "<daemon-table><daemon-entry><name>rtmd</name></daemon-entry></daemon-table>\n");
    in += framed(request(10, "workspace/symbol", {{"query", "rtmd"}}));
    in += framed(notification("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", a_uri}, {"type", 2}}}}}));
    Session s = run_lsp(in + end());
    std::vector<std::string> fresh = published(s, new_uri), x = published(s, x_uri);
    ASSERT_FALSE(fresh.empty());
    EXPECT_NE(fresh.back().find(clash), std::string::npos) << fresh.back();
    ASSERT_FALSE(x.empty());
    EXPECT_NE(x.back().find(clash), std::string::npos) << x.back();
    // Published before the symbols were answered, and again after the watched
    // file's change, before the shutdown's answer.
    std::vector<std::string> kinds;
    for (const json &m : s.out)
        if (!m.contains("method")) kinds.push_back("answer " + m.value("id", json()).dump());
        else if (m["method"] == "textDocument/publishDiagnostics" && m["params"]["uri"] == x_uri) kinds.push_back("x");
    EXPECT_EQ(kinds, std::vector<std::string>({"answer 1", "x", "answer 10", "x", "answer 99"}));
    // a.dml, the unsaved new.dml and x.dml. y.dml lies in a directory this session does not read,
    // and b.dml uses the name without defining it.
    EXPECT_EQ(answer(s, 10)["result"].size(), 3u) << answer(s, 10).dump();

    // dir is taken below the root and replaces etc/dd: y.dml is now found and x.dml is not.
    // new.dml was open in the first session alone.
    Session set = run_lsp(start({{"dir", "/srv/dd"}}) + framed(request(10, "workspace/symbol", {{"query", "rtmd"}})) + end());
    std::vector<std::string> files;
    const json symbols = answer(set, 10)["result"];
    for (const json &sym : symbols) files.push_back(sym["location"]["uri"]);
    EXPECT_EQ(files, std::vector<std::string>({a_uri, "file://" + (root / "srv/dd/y.dml").string()}));
}

TEST_F(LspEditing, AsksForWatchedFilesAndSettings) {
    // These two announcements bring the two requests checked below; a client without them, as in
    // ScriptedSession, gets none.
    json caps = {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}, {"configuration", true}}}};
    std::string in = framed(request(1, "initialize", {{"rootUri", "file://" + root.string()}, {"capabilities", caps}}));
    in += framed(notification("initialized", json::object()));
    in += open(b_uri, b_text);
    // The answers sent after this use ids 1 and 2 because the server numbers its own requests from
    // 1, apart from the client's ids. The settings come as a list, here with one entry.
    write_file(root / "srv/dd/y.dml", "<daemon-table><daemon-entry><name>rtmd</name></daemon-entry></daemon-table>\n");
    // The editor's answers to the server's two requests; the settings name an override directory.
    in += framed({{"jsonrpc", "2.0"}, {"id", 1}, {"result", nullptr}});
    in += framed({{"jsonrpc", "2.0"}, {"id", 2}, {"result", {{{"dir", "/srv/dd"}}}}});
    in += framed(request(10, "workspace/symbol", {{"query", "rtmd"}}));
    Session s = run_lsp(in + end());
    std::vector<std::string> asked;
    for (const json &m : s.out)
        if (m.contains("method") && m.contains("id")) asked.push_back(m["method"]);
    EXPECT_EQ(asked, std::vector<std::string>({"client/registerCapability", "workspace/configuration"}));
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(answer(s, 10)["result"].size(), 2u) << answer(s, 10).dump();
}

TEST_F(LspEditing, QuickFixes) {
    // Each fix the checker knows, as one edit of this document.
    std::string text = b_text;
    text.insert(text.find("    <daemon-entry>"), "    <default-binary-path>opt/sbin</default-binary-path>\n");
    text.insert(text.find("      <dyndb-commit>"), "      <restart hiden/>\n      <system-process bogus/>\n");
    std::string in = start() + open(b_uri, text);
    // An empty range at the start of a line has to bring the fixes for a problem further along it.
    // The diagnostics list is left empty, so the server must go by its own.
    auto ask = [&](int id, int line) {
        in += framed(request(id, "textDocument/codeAction",
                             {{"textDocument", {{"uri", b_uri}}},
                              {"range", range(line, 0, line, 0)},
                              {"context", {{"diagnostics", json::array()}}}}));
    };
    ask(10, 5);  // <prodcut>
    ask(11, 2);  // <default-binary-path>
    ask(12, 6);  // hiden
    ask(13, 7);  // bogus
    in += framed(request(14, "textDocument/codeAction",
                         {{"textDocument", {{"uri", b_uri}}},
                          {"range", range(5, 0, 5, 0)},
                          {"context", {{"diagnostics", json::array()}, {"only", {"refactor"}}}}}));
    Session s = run_lsp(in + end());
    auto edits = [&](int id) {
        json a = answer(s, id)["result"];
        if (!a.is_array() || a.empty()) return json();
        EXPECT_EQ(a[0]["kind"], "quickfix");
        EXPECT_FALSE(a[0]["diagnostics"][0]["code"].get<std::string>().empty());
        return a[0]["edit"]["changes"][b_uri];
    };
    EXPECT_EQ(edits(10), json::array({{{"range", range(5, 7, 5, 14)}, {"newText", "product"}},
                                      {{"range", range(5, 22, 5, 29)}, {"newText", "product"}}}));
    EXPECT_EQ(edits(11), json::array({{{"range", range(2, 25, 2, 33)}, {"newText", "/opt/sbin/"}}}));
    EXPECT_EQ(edits(12), json::array({{{"range", range(6, 15, 6, 20)}, {"newText", "hidden"}}}));
    // The range starts at 21, on the blank before the attribute, so that removing it leaves no gap
    // behind.
    EXPECT_EQ(edits(13), json::array({{{"range", range(7, 21, 7, 27)}, {"newText", ""}}}));
    EXPECT_EQ(answer(s, 14)["result"], json::array());
    // Every diagnostic names its kind.
    for (const json &m : s.out) {
        if (m.value("method", "") != "textDocument/publishDiagnostics") continue;
        for (const json &d : m["params"]["diagnostics"]) EXPECT_TRUE(d["code"].is_string()) << d.dump();
    }
}

TEST_F(LspEditing, EveryRequestTakesHostileParameters) {
    // Each request with parameters of every wrong kind: an answer each (a
    // result or -32602), never an internal error, and the server stays up.
    const char *methods[] = {"textDocument/completion",     "textDocument/hover",
                             "textDocument/definition",     "textDocument/declaration",
                             "textDocument/codeAction",     "textDocument/documentSymbol",
                             "workspace/symbol",            "textDocument/foldingRange",
                             "textDocument/references",     "textDocument/documentHighlight",
                             "textDocument/prepareRename",  "textDocument/rename"};
    const json doc = {{"uri", b_uri}};
    // 2^32 and 2^64 - 1: cut to 32 bits the line would turn into 0, a real line, and adding 1 to
    // the character would wrap around to 0.
    const json far = {{"line", 4294967296ull}, {"character", 18446744073709551615ull}};
    const json params[] = {
        json::object(),
        {{"textDocument", {{"uri", 5}}}},
        {{"textDocument", doc}, {"position", "here"}, {"range", 1}, {"query", 2}, {"newName", 3}},
        {{"textDocument", doc}, {"position", far}, {"range", {{"start", far}, {"end", far}}},
         {"context", {{"only", 4}, {"includeDeclaration", "x"}}}, {"newName", "x"}},
        {{"textDocument", doc}, {"position", {{"line", -1}, {"character", -1}}},
         {"range", {{"start", {{"line", 9}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 0}}}}},
         {"newName", ""}},
    };
    std::string in = start() + open(b_uri, b_text);
    // 12 methods with 5 parameter sets take ids 100 to 159, clear of end()'s 99. id is then 160
    // and goes to the last request, so the loop over the answers covers it as well.
    int id = 100;
    for (const char *m : methods)
        for (const json &p : params) in += framed(request(id++, m, p));
    // Changes of ranges past the text, backwards and of no kind.
    for (const json &change : {json{{"range", {{"start", far}, {"end", far}}}, {"text", "x"}},
                               json{{"range", {{"start", {{"line", 3}, {"character", 9}}}, {"end", {{"line", 1}, {"character", 0}}}}}, {"text", "y"}},
                               json{{"range", "r"}, {"text", 1}}})
        in += framed(notification("textDocument/didChange", {{"textDocument", {{"uri", b_uri}, {"version", 2}}},
                                                             {"contentChanges", {change}}}));
    in += framed(request(id, "textDocument/documentSymbol", {{"textDocument", doc}}));
    Session s = run_lsp(in + end());
    EXPECT_EQ(s.status, 0);
    for (int i = 100; i <= id; ++i) {
        SCOPED_TRACE(i);
        json a = answer(s, i);
        ASSERT_TRUE(a.is_object());
        if (a.contains("error")) {
            EXPECT_NE(a["error"]["code"], -32603) << a.dump();
        }
    }
    EXPECT_TRUE(answer(s, id)["result"].is_array());
}

}  // namespace
