// The read plan against trees made for it: each name the walk meets is read in
// the loaders' order or passed over with its reason, and nothing is left out.
#include "tree/read_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/hook.h"
#include "vorex/platform/path.h"

using namespace vorex::test;

namespace {

// Builds small trees under a temporary root, points the library's path prefix at them, and
// compares what read_plan returns with the expected verdicts. verdicts() turns a plan into a map
// keyed by the path below the root, so that one comparison catches a wrong verdict as well as a
// name missing or added. The tests that set the prefix, the control path or a hook do so inside
// in_child; the last one asks readable_definition directly and sets none of them.
const std::string kBody = "<definitions><daemon-table/></definitions>\n";

// The library joins its parts with "/" each: a run of them is one to the system.
std::string collapsed(std::string_view p) {
    // The comparison is with the last character kept, not the last one read, so a run of any
    // length leaves one slash: "a///b" gives "a/b".
    std::string out;
    for (char c : p)
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    return out;
}

// What the plan says of each path below the root: "read N" or the reason's word.
std::map<std::string, std::string> verdicts(const dctl::ReadPlan &plan, const std::string &root) {
    std::map<std::string, std::string> out;
    // The root is cut off by its length, so p must begin with it exactly as written. What is left
    // starts with a slash, which goes last: with root "/tmp/t", "/tmp/t//usr/lib" becomes
    // "//usr/lib", then "/usr/lib", then "usr/lib".
    auto rel = [&](const std::string &p) { return collapsed(p.substr(root.size())).substr(1); };
    for (size_t i = 0; i < plan.files.size(); ++i)
        out[rel(plan.files[i].path)] = "read " + std::to_string(i);
    for (const dctl::PassedName &p : plan.passed_over)
        out[rel(p.path)] = std::string(dctl::pass_reason_word(p.reason));
    return out;
}

// Answers 1 without looking at its argument, so which names are hook-skipped depends on where the
// library asks. Below, only opt/lib/dd/fixed.dml is; the files read from usr/lib/dd stay read.
int32_t skip_hook(const platform_hook_arg_t *, int32_t *reply) {
    *reply = 1;
    return 1;
}

}  // namespace

TEST(ReadPlan, EveryNameReadInOrderOrPassedOverWithItsReason) {
    for (bool hook : {false, true}) {
        SCOPED_TRACE(hook ? "with the skip hook" : "without the skip hook");
        in_child([&] {
            TempTree tree;
            for (const char *f : {"usr/lib/dd/base.dml", "opt/lib/dd/base.dml",
                                  "opt/lib/dd/fixed.dml", "usr/lib/dd/a.dml", "usr/lib/dd/.x.dml",
                                  "usr/lib/dd/a.DML", "usr/lib/dd/a.dml~", "usr/lib/dd/notes.txt"})
                tree.write(f, kBody);
            // The folder and the dangling link both have names that end in .dml, so only their
            // file type can rule them out.
            ASSERT_EQ(mkdir((tree.root() + "/opt/lib/dd/folder.dml").c_str(), 0755), 0);
            ASSERT_EQ(symlink("nowhere", (tree.root() + "/opt/lib/dd/dangling.dml").c_str()), 0);
            path_set_kestova_prefix(tree.root().c_str());
            if (hook) {
                ASSERT_EQ(platform_hook_register("ui_hook_skip_daemon_table", skip_hook), 0);
            }
            const std::string root = tree.root();
            const dctl::ReadPlan plan = dctl::read_plan(dctl::PlanTable::kDaemons);
            // The numbers fix the order: base.dml first, then the other names of opt/lib/dd, then
            // those of usr/lib/dd. A skipped file takes no number, so with the hook a.dml moves
            // from 2 to 1.
            std::map<std::string, std::string> want = {
                {"usr/lib/dd/base.dml", "read 0"},
                {"opt/lib/dd/base.dml", "shadowed"},
                {"opt/lib/dd/fixed.dml", hook ? "hook-skipped" : "read 1"},
                {"usr/lib/dd/a.dml", hook ? "read 1" : "read 2"},
                {"usr/lib/dd/.x.dml", "hidden"},
                {"usr/lib/dd/a.DML", "not-dml"},
                {"usr/lib/dd/a.dml~", "not-dml"},
                {"usr/lib/dd/notes.txt", "not-dml"},
                {"opt/lib/dd/folder.dml", "not-regular"},
                {"opt/lib/dd/dangling.dml", "not-regular"},
            };
            EXPECT_EQ(verdicts(plan, root), want);
            // The permission table's load never asks the hook.
            EXPECT_EQ(verdicts(dctl::read_plan(dctl::PlanTable::kPermissions),
                               root)["opt/lib/dd/fixed.dml"],
                      "read 1");
            ASSERT_EQ(plan.directories.size(), 2u);
            EXPECT_EQ(plan.directories[0].error, 0);
        });
    }
}

TEST(ReadPlan, AMissingDirectoryAndAShadowNamesWhatShadowsIt) {
    in_child([] {
        TempTree tree;
        tree.write("opt/lib/dd/fixed.dml", kBody);
        tree.write("opt/lib/dd/x.dml", kBody);
        path_set_kestova_prefix(tree.root().c_str());
        // The control path adds a third directory to the usual two. It is given without the root,
        // yet the file below it is written under the root: the shadowing shows that the prefix
        // applies here too.
        ASSERT_NE(dct_set_daemon_control_path("/etc/dd"), nullptr);
        tree.write("etc/dd/fixed.dml", kBody);
        const dctl::ReadPlan plan = dctl::read_plan(dctl::PlanTable::kDaemons);
        ASSERT_EQ(plan.directories.size(), 3u);
        EXPECT_NE(plan.directories[0].error, 0) << "no usr/lib/dd in this tree";
        ASSERT_EQ(plan.passed_over.size(), 1u);
        EXPECT_EQ(plan.passed_over[0].reason, dctl::PassReason::kShadowed);
        // Both sides are collapsed because the detail carries a path as the library joined it.
        EXPECT_EQ(collapsed(plan.passed_over[0].detail),
                  collapsed("by " + tree.root() + "/opt/lib/dd/fixed.dml"));
    });
}

TEST(ReadPlan, AnUnreadableFileIsPassedOver) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempTree tree;
    tree.write("usr/lib/dd/locked.dml", kBody);
    ASSERT_EQ(chmod((tree.root() + "/usr/lib/dd/locked.dml").c_str(), 0), 0);
    dctl::PassReason reason;
    std::string detail;
    EXPECT_FALSE(dctl::readable_definition(tree.root() + "/usr/lib/dd/locked.dml", reason, detail));
    EXPECT_EQ(reason, dctl::PassReason::kUnreadable);
}
