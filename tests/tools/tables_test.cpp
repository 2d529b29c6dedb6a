// dctl against the library's own tables: every flag and every field-map tag.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "dctl_run.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"

namespace {

// Holds dctl's output against the tables built into the library. Most tests walk a field map or an
// included list, build definitions from its rows, run dctl on them in a temporary tree and search
// what it prints, so a row that dctl does not know fails here without a change to the test. The
// last test looks at the default root instead. line_starting picks the first line that begins with
// the given words, without its newline, and gives an empty string when there is none.
std::string line_starting(const std::string &text, std::string_view start) {
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        // A last line without a newline ends where the text does; the next start is then past the
        // size, which ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        if (line.starts_with(start)) return std::string(line);
        at = end + 1;
    }
    return {};
}

TEST(DctlTables, ShowNamesEveryFlagOfTheFieldMap) {
    vorex::test::TempTree tree;
    std::string entry = "<daemon-table><daemon-entry><name>tstflagsd</name>";
    std::string want = "flags:";
    size_t flags = 0;
    // The map ends at a row with a null tag. Flag rows are told from the others by their handler,
    // not by their name.
    for (const field_map_t *row = daemon_field_map; row->tag; ++row) {
        if (row->handler != parse_flags) continue;
        entry += "<" + std::string(row->tag) + "/>";
        ++flags;
    }
    entry += "</daemon-entry></daemon-table>\n";
    // The fixed count keeps the test from passing on an empty selection. It has to change when a
    // flag element is added to the map or taken out.
    ASSERT_EQ(flags, 30u);
    tree.write("usr/lib/dd/base.dml", entry);
    dctl::test::Run r = dctl::test::run_dctl({"--root", tree.root(), "show", "tstflagsd"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string shown = line_starting(r.out, "flags:");
    for (const field_map_t *row = daemon_field_map; row->tag; ++row) {
        if (row->handler != parse_flags) continue;
        SCOPED_TRACE(row->tag);
        // The space in front ties the match to the start of a word, so a tag is not found in the
        // tail of a longer hyphenated one.
        EXPECT_NE(shown.find(" " + std::string(row->tag)), std::string::npos) << shown;
    }
    // bits 0x8 and 0x80000000 have no element: no number may show up
    EXPECT_EQ(shown.find("0x"), std::string::npos) << shown;
}

// A text for each element that its handler accepts without complaint.
std::string sample_text(std::string_view tag) {
    if (tag == "product" || tag == "init-product") return "vx480";
    if (tag == "external-id") return "1";
    if (tag == "name") return "tstalld";
    return "x";
}

TEST(DctlTables, CheckKnowsEveryTagOfBothFieldMaps) {
    vorex::test::TempTree tree;
    std::string file = "<definitions><daemon-table><daemon-entry>";
    for (const field_map_t *row = daemon_field_map; row->tag; ++row) {
        std::string_view tag = row->tag;
        // The containers are rows of the map as well, but the text around this loop already opens
        // and closes them; here they would nest inside an entry.
        if (tag == "daemon-table" || tag == "daemon-entry") continue;
        file += "<" + std::string(tag) + ">" + sample_text(tag) + "</" + std::string(tag) + ">";
    }
    file += "</daemon-entry></daemon-table><require-table><require-entry>";
    for (const field_map_t *row = require_field_map; row->tag; ++row) {
        std::string_view tag = row->tag;
        if (tag == "require-entry") continue;
        // The constant gets a real permission name, where sample_text would give it "x".
        file += "<" + std::string(tag) + ">" + (tag == "constant" ? "REQ_EDIT" : sample_text(tag)) +
                "</" + std::string(tag) + ">";
    }
    file += "</require-entry></require-table></definitions>\n";
    tree.write("all.dml", file);
    dctl::test::Run r = dctl::test::run_dctl({"check", tree.path("all.dml")});
    EXPECT_EQ(r.out.find("unknown element"), std::string::npos) << r.out;
}

// Every permission constant of the library's list, on a plain and on a
// configure entry: a pair constant wants <configure>, a single one there binds
// the control row, and none is unknown.
TEST(DctlTables, CheckKnowsEveryPermissionConstantAndItsPair) {
    struct Constant {
        std::string_view name;
        bool pair;
    };
    // The included list expands to one initialiser for each row: the constant's name as text, and
    // whether it came from the pair macro. Both macros must be defined before the include; the
    // view and control arguments are dropped.
    constexpr Constant kConstants[] = {
#define VOREX_REQ_SINGLE(constant, view) {#constant, false},
#define VOREX_REQ_PAIR(constant, view, control) {#constant, true},
#include "require_constants.inc"
#undef VOREX_REQ_SINGLE
#undef VOREX_REQ_PAIR
    };
    for (const Constant &c : kConstants) {
        for (bool configure : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (configure ? " with configure" : ""));
            vorex::test::TempTree tree;
            const std::string entry = "<name>tstperm</name><help>x</help><constant>" +
                                      std::string(c.name) + "</constant>" +
                                      (configure ? "<configure/>" : "");
            tree.write("perm.dml", "<require-table><require-entry>" + entry +
                                       "</require-entry></require-table>\n");
            dctl::test::Run r = dctl::test::run_dctl({"check", tree.path("perm.dml")});
            auto says = [&](std::string_view words) {
                return r.out.find(words) != std::string::npos;
            };
            // Each message is expected in one of the four cases and must be absent from the other
            // three. A pair constant with configure, and a single one without it, draw neither.
            EXPECT_EQ(says("pair constant"), c.pair && !configure) << r.out;
            EXPECT_EQ(says("binds the control row"), !c.pair && configure) << r.out;
            EXPECT_FALSE(says("binds no permission mask")) << r.out;
        }
    }
}

// Every text field of the library's record shows, named as the field without "dc_".
TEST(DctlTables, ShowNamesEveryTextFieldOfTheRecord) {
    constexpr std::string_view kFields[] = {
#define VOREX_TEXT_FIELD(field) #field,
#include "record_text_fields.inc"
#undef VOREX_TEXT_FIELD
    };
    vorex::test::TempTree tree;
    // The entry gives only a name, so the keys of the other fields must be present even though the
    // definition sets no value for them.
    tree.write("usr/lib/dd/base.dml",
               "<daemon-table><daemon-entry><name>tsttextd</name></daemon-entry></daemon-table>\n");
    dctl::test::Run r = dctl::test::run_dctl({"--root", tree.root(), "--json", "show", "tsttextd"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Output that is not JSON, or has no "daemon" key, throws here and fails the test.
    const nlohmann::json daemon = nlohmann::json::parse(r.out).at("daemon");
    for (std::string_view field : kFields) {
        SCOPED_TRACE(field);
        // Checked before the cut, so that substr(3) removes the prefix and nothing else: "dc_name"
        // is looked up as "name".
        ASSERT_TRUE(field.starts_with("dc_"));
        EXPECT_TRUE(daemon.contains(std::string(field.substr(3)))) << daemon.dump(2);
    }
}

TEST(DctlTables, DefaultRootIsTheSampleTreeInTheBuildTree) {
    std::string sample = std::string(VOREX_SOURCE_DIR) + "/examples/sysroot";
    struct stat st;
    dctl::test::Run r = dctl::test::run_dctl({"list"});
    // The expectation follows the disk: with the sample tree present its path must be the root
    // shown, otherwise dctl must say on standard error that it works under /.
    if (stat(sample.c_str(), &st) == 0) {
        EXPECT_EQ(line_starting(r.out, "root:"), "root:    " + sample) << r.out << r.err;
    } else {
        EXPECT_NE(r.err.find("under /"), std::string::npos) << r.err;
    }
}

}  // namespace
