// The table commands over tables of cases: check FILE in its tree, both directions of every diff
// pair, cat and show on nested and twice-defined entries, each reason that show gives for a daemon it
// does not find loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dctl_run.h"
#include "support/test_support.h"

namespace {

using json = nlohmann::json;
using DctlRun = dctl::test::Run;
using dctl::test::run_dctl;

json json_of(const DctlRun &r) {
    json j = json::parse(r.out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << r.out << r.err;
    return j;
}

// A change as the other direction must show it: added and removed trade places, so do a and b.
json mirrored(json change) {
    std::string c = change["change"];
    change["change"] = c == "added" ? "removed" : c == "removed" ? "added" : c;
    std::swap(change["a"], change["b"]);
    return change;
}

struct DiffPair {
    const char *name;
    std::vector<std::string> a, b;  // the words that name each side
};

// clang-format off
const DiffPair kDiffPairs[] = {
    {"trees",          {"@DATA@/tools/diff/before"},   {"@DATA@/tools/diff/after"}},
    {"field_one_side", {"@DATA@/tools/diff/checked"},  {"@DATA@/tools/diff/unchecked"}},
    {"models",         {"--model", "vx480"},           {"--model", "vx960"}},
    {"nested",         {"@DATA@/tools/mistakes/nested"}, {"@DATA@/tools/mistakes/places"}},
    {"values",         {"@DATA@/tools/mistakes/values"}, {"@DATA@/tools/tree"}},
};
// clang-format on

std::vector<std::string> diff_args(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    std::vector<std::string> args = {"--root=@DATA@/tools/tree", "--json", "diff"};
    if (a[0] == "--model") {
        args.insert(args.end(), a.begin(), a.end());
        args.insert(args.end(), b.begin(), b.end());
    } else {
        args.push_back(a[0]);
        args.push_back(b[0]);
    }
    return args;
}

TEST(DctlDiff, EveryPairReadsTheSameBothWays) {
    for (const DiffPair &p : kDiffPairs) {
        SCOPED_TRACE(p.name);
        DctlRun forth = run_dctl(diff_args(p.a, p.b)), back = run_dctl(diff_args(p.b, p.a));
        EXPECT_EQ(forth.status, back.status) << forth.err << back.err;
        EXPECT_EQ(forth.status, 1) << "every pair differs";
        json there = json_of(forth)["changes"], here = json_of(back)["changes"];
        std::vector<std::string> one, other;
        for (const json &c : there) one.push_back(mirrored(c).dump());
        for (const json &c : here) other.push_back(c.dump());
        std::sort(one.begin(), one.end());
        std::sort(other.begin(), other.end());
        EXPECT_EQ(one, other);
        EXPECT_FALSE(one.empty());
    }
}

// A file of the tree named to check is checked in its tree; one the loaders pass over says so.
TEST(DctlCheck, AFileOfTheTreeIsCheckedInItsTree) {
    vorex::test::TempTree tree;
    const std::string both =
        "<daemon-table><daemon-entry><name>tstd</name></daemon-entry></daemon-table>\n"
        "<require-table><require-entry><name>edit</name><help>Can edit</help></require-entry></require-table>\n";
    tree.write("usr/lib/dd/base.dml", both);
    for (const char *name : {"opt/lib/dd/acme.dml", "opt/lib/dd/extra.DML", "opt/lib/dd/extra.xml",
                             "opt/lib/dd/base.dml"})
        tree.write(name, both);
    // clang-format off
    struct Case { const char *file; int status; std::vector<std::string> says; };
    const Case kCases[] = {
        {"opt/lib/dd/acme.dml",  1, {"error: daemon tag \"tstd\" is already defined at ",
                                     "error: permission name \"edit\" is already defined at "}},
        {"opt/lib/dd/extra.DML", 0, {"warning: not read: only names ending in \".dml\" are read"}},
        {"opt/lib/dd/extra.xml", 0, {"warning: not read: only names ending in \".dml\" are read"}},
        {"opt/lib/dd/base.dml",  0, {"warning: not read: a base.dml earlier in the list wins"}},
        {"usr/lib/dd/base.dml",  0, {}},
    };
    // clang-format on
    // The tree has no binaries: the path checks are the last case's.
    DctlRun whole = run_dctl({"--root", tree.root(), "check", "--no-path-checks"});
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.file);
        DctlRun alone =
            run_dctl({"--root", tree.root(), "check", "--no-path-checks", tree.path(c.file)});
        EXPECT_EQ(alone.status, c.status) << alone.out;
        EXPECT_NE(alone.out.find("1 file checked"), std::string::npos) << alone.out;
        for (const std::string &s : c.says) {
            EXPECT_NE(alone.out.find(tree.path(c.file) + ":"), std::string::npos) << alone.out;
            EXPECT_NE(alone.out.find(s), std::string::npos) << s << "\n" << alone.out;
            EXPECT_NE(whole.out.find(s), std::string::npos) << "the tree check says it too\n" << whole.out;
        }
        if (c.says.empty()) {
            EXPECT_NE(alone.out.find("0 errors, 0 warnings"), std::string::npos) << alone.out;
        }
    }
    // A file of the tree has its daemons' paths checked as the tree check does.
    const std::string missing =
        "warning: the binary \"/opt/sbin/tstd\" of daemon \"tstd\" is not there";
    DctlRun paths_whole = run_dctl({"--root", tree.root(), "check"});
    DctlRun paths_alone =
        run_dctl({"--root", tree.root(), "check", tree.path("usr/lib/dd/base.dml")});
    EXPECT_NE(paths_whole.out.find(tree.path("usr/lib/dd/base.dml") + ":1:15: " + missing),
              std::string::npos)
        << paths_whole.out;
    EXPECT_NE(paths_alone.out.find(tree.path("usr/lib/dd/base.dml") + ":1:15: " + missing),
              std::string::npos)
        << paths_alone.out;
}

// The definitions of a tag defined twice, each record its own.
TEST(DctlShowCat, EachRecordOfATagDefinedTwiceShowsItsOwnDefinition) {
    // clang-format off
    struct Case { const char *index, *binary, *file; };
    const Case kCases[] = {
        {"0", "/opt/sbin/flowd-base",  "usr/lib/dd/base.dml:3:5"},
        {"1", "/opt/sbin/flowd-fixed", "usr/lib/dd/fixed.dml:3:5"},
    };
    // clang-format on
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.index);
        DctlRun show = run_dctl({"--root=@DATA@/tools/damaged", "--quiet", "show", c.index});
        EXPECT_NE(show.out.find(c.binary), std::string::npos) << show.out;
        EXPECT_NE(dctl::test::portable(show.out).find(std::string("defined at:      @DATA@/tools/damaged/") + c.file), std::string::npos)
            << dctl::test::portable(show.out);
        EXPECT_EQ(show.out.find("(not kept)"), std::string::npos) << "both records are in the table\n" << show.out;
        DctlRun cat = run_dctl({"--root=@DATA@/tools/damaged", "--quiet", "cat", c.index});
        EXPECT_NE(cat.out.find(std::string("<binary>") + c.binary + "</binary>"), std::string::npos) << cat.out;
    }
}

TEST(DctlShowCat, CatShowsANestedEntryWholeAndTheInnerOneAlone) {
    // clang-format off
    struct Case { const char *tag; std::vector<std::string> holds, lacks; };
    const Case kCases[] = {
        {"tstparentd", {"<name>tstparentd</name>", "<name>tstchildd</name>", "<noversion/>", "  </daemon-entry>"}, {}},
        {"tstchildd",  {"<name>tstchildd</name>"}, {"tstparentd", "<noversion/>"}},
        {"misplaced",  {"<name>tstouterd</name>", "<require-entry>", "</require-entry>"}, {}},
    };
    // clang-format on
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.tag);
        DctlRun cat = run_dctl({"--root=@DATA@/tools/mistakes/nested", "cat", c.tag});
        EXPECT_EQ(cat.status, 0) << cat.err;
        for (const std::string &h : c.holds) EXPECT_NE(cat.out.find(h), std::string::npos) << h << "\n" << cat.out;
        for (const std::string &l : c.lacks) EXPECT_EQ(cat.out.find(l), std::string::npos) << l << "\n" << cat.out;
        EXPECT_TRUE(cat.out.ends_with("</daemon-entry>\n")) << cat.out;
    }
}

std::string many_daemons(int n) {
    std::string file = "<daemon-table>\n";
    for (int i = 0; i < n; ++i) file += "<daemon-entry><name>tst" + std::to_string(i) + "d</name></daemon-entry>\n";
    return file + "</daemon-table>\n";
}

TEST(DctlShowCat, EachReasonWhyADaemonIsNotLoaded) {
    // clang-format off
    struct Case { const char *reason; std::string file; const char *tag, *remedy; };
    const Case kCases[] = {
        {"its definition names only other products",
         "<daemon-table><daemon-entry><name>tstotherd</name><product>vx960</product></daemon-entry></daemon-table>\n",
         "tstotherd", "add vx480 to its <product>, or run with --model vx960"},
        {"its definition names no product that the product service knows",
         "<daemon-table><daemon-entry><name>tstnowhered</name><product>vx9999</product></daemon-entry></daemon-table>\n",
         "tstnowhered", "name vx480 (or another known product) in its <product>"},
        {"a definition admits vx480, but the library did not keep it",
         many_daemons(256), "tst255d", "run dctl check: the file may be cut before it, or the table full"},
    };
    // clang-format on
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.reason);
        vorex::test::TempTree tree;
        tree.write("usr/lib/dd/base.dml", c.file);
        DctlRun show = run_dctl({"--root", tree.root(), "--json", "show", c.tag});
        EXPECT_EQ(show.status, 1);
        json why = json_of(show)["not_loaded"];
        EXPECT_EQ(why["reason"], c.reason) << show.out;
        EXPECT_EQ(why["remedy"], c.remedy) << show.out;
    }
}

}  // namespace
