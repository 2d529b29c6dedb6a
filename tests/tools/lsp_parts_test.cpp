// Parts of the language server that read a text on their own: the tags begun
// and not finished, and what a file names; and the server with messages
// always waiting, as a fast editor keeps it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "checker/element_walk.h"
#include "lsp/name_index.h"
#include "lsp/server.h"
#include "lsp/unfinished_tags.h"

namespace {

TEST(UnfinishedTags, OnlyWhatIsBegunAndNotFinishedIsBlanked) {
    // text is what stands in the editor and read what is left after blanking. Blanks replace the
    // unfinished tag one for one and line ends stay, so a later place keeps its line and column:
    // the tag begun as prod becomes five blanks.
    struct Case {
        std::string text, read;
    } cases[] = {
        {"<a>\n<prod\n<b>x</b></a>", "<a>\n     \n<b>x</b></a>"},
        {"<a><restart mode=\"hid/>\n<b/></a>", "<a>" + std::string(20, ' ') + "\n<b/></a>"},
        {"<a><\n<b/></a>", "<a> \n<b/></a>"},
        {"<a>x</a><", "<a>x</a> "},
        {"<a>x</a", "<a>x   "},
        // Finished tags stay, a ">" in quotes included; markup is passed over whole.
        {"<a x=\"1>2\">y</a>", "<a x=\"1>2\">y</a>"},
        {"<a><!-- <b --><![CDATA[<c]]><?p <d?></a>", "<a><!-- <b --><![CDATA[<c]]><?p <d?></a>"},
        {"<a>\r\n<b\r\n</a>", "<a>\r\n  \r\n</a>"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // unfinished_tags finds the spans and blanked writes over them, so a case fails when
        // either goes wrong; finished text must come back byte for byte.
        EXPECT_EQ(dctl::blanked(c.text, dctl::unfinished_tags(c.text)), c.read);
    }
}

TEST(NameIndex, NamesAndOutlineOfBothSections) {
    const std::string text =
        "<definitions>\n"
        "<daemon-table>\n"
        "  <daemon-entry>\n"
        "    <name> rtmd </name>\n"
        "    <ui-name>routing</ui-name>\n"
        "    <dyndb-commit>cfgmd</dyndb-commit>\n"
        "    <init-passthru><init-line>x</init-line></init-passthru>\n"
        "  </daemon-entry>\n"
        "  <daemon-entry><pid>1</pid></daemon-entry>\n"
        "</daemon-table>\n"
        "<require-table>\n"
        "  <require-entry><name>trace</name><alias>tracing</alias></require-entry>\n"
        "</require-table>\n"
        // Not read by the library: no names, no outline.
        "<daemon-table><daemon-entry><name>late</name></daemon-entry></daemon-table>\n"
        "</definitions>\n";
    dctl::NameIndexer indexer;
    dctl::Diagnostics ignored;
    dctl::walk_definition_text("f.dml", text, indexer, ignored);
    std::string names;
    // Each name becomes its kind as a number, its value and its line, counted from 1. The numbers
    // are the enumerators' values, so reordering the kinds changes the expected text. The blanks
    // around rtmd are trimmed, and the words of init-line and pid give no names.
    for (const dctl::NameUse &u : indexer.index.names)
        names += std::to_string(int(u.kind)) + " " + u.name.value + " " +
                 std::to_string(u.name.place.line) + "\n";
    EXPECT_EQ(names, "0 rtmd 4\n1 routing 5\n2 cfgmd 6\n3 trace 12\n4 tracing 12\n");
    std::string outline;
    for (const dctl::OutlineItem &s : indexer.index.outline) {
        outline +=
            s.name + " " + std::to_string(s.place.line) + "-" + std::to_string(s.last.line) + "\n";
        for (const dctl::OutlineItem &e : s.children)
            outline += "  " + e.name + " (" + e.detail + ") " + std::to_string(e.place.line) + "-" +
                       std::to_string(e.last.line) + "\n";
    }
    EXPECT_EQ(outline,
              "daemon-table 2-9\n  rtmd (routing) 3-7\n   () 9-9\n"
              "require-table 11-12\n  trace (tracing) 12-12\n");
}

TEST(LspServerGivingWay, EveryAnswerComesAfterTheDiagnosticsOfTheTextItIsAbout) {
    using json = nlohmann::json;
    std::vector<json> out;
    dctl::LspServer server([&](const std::string &body) { out.push_back(json::parse(body)); });
    // Tells the server that more input is waiting each time it asks, so diagnostics it may put off
    // stay put off until a message needs them. The order checked below then comes from the
    // server's own rule and not from an idle moment.
    server.give_way([] { return true; });
    const std::string uri = "file:///nonexistent/usr/lib/dd/b.dml";
    auto message = [](const json &id, const std::string &method, json params) {
        json m = {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
        // A notification has no id member at all; a null id would make it something else under
        // JSON-RPC.
        if (!id.is_null()) m["id"] = id;
        return m.dump();
    };
    const std::string broken = "<daemon-table><daemon-entry><prodcut>x</prodcut></daemon-entry></daemon-table>\n";
    const std::string mended = "<daemon-table><daemon-entry><name>x</name></daemon-entry></daemon-table>\n";
    for (const std::string &m :
         {message(1, "initialize", json::object()), message(nullptr, "initialized", json::object()),
          message(nullptr, "textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "dml"}, {"version", 1}, {"text", broken}}}}),
          message(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}}),
          message(nullptr, "textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", {{{"text", mended}}}}}),
          message(3, "shutdown", nullptr)})
        server.handle(m);
    std::vector<std::string> seen;
    // Boils each message down to a word: a publication is none or problems by whether its list is
    // empty, an answer carries its id.
    for (const json &m : out)
        seen.push_back(m.contains("method") ? m["params"]["diagnostics"].empty() ? "none" : "problems"
                                            : "answer " + m["id"].dump());
    EXPECT_EQ(seen, std::vector<std::string>({"answer 1", "problems", "answer 2", "none", "answer 3"}));
}

}  // namespace
