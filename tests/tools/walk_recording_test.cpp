// A walk kept and played again checks like the file itself: every fixture and
// sample file, broken ones above all, gives the same problems in the same
// order both ways, alone and as one tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/daemon_rules.h"
#include "checker/element_walk.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> definition_files() {
    std::vector<std::string> files;
    for (const char *dir : {VOREX_SOURCE_DIR "/tests/data", VOREX_SOURCE_DIR "/examples/sysroot"})
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() == ".dml")
                files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string text_of(const dctl::Diagnostics &d) {
    std::string out;
    for (const dctl::Diagnostic &x : d.list())
        out += dctl::place_text(x.place) + " " + std::string(dctl::severity_word(x.severity)) +
               " " + x.message + " " + std::to_string(int(x.damage)) + " " + x.subject + " " +
               dctl::place_text(x.related) + "\n";
    return out;
}

TEST(WalkRecording, PlaysBackAsTheFileChecks) {
    std::vector<std::string> files = definition_files();
    ASSERT_GT(files.size(), 20u);
    dctl::Checker whole(false), replayed_whole(false);
    for (const std::string &f : files) {
        SCOPED_TRACE(f);
        dctl::Checker direct(false), replayed(false);
        direct.check_file(f);
        dctl::WalkRecording r = dctl::record_walk(f, {}, true);
        replayed.check_recording(r);
        EXPECT_EQ(text_of(replayed.diagnostics()), text_of(direct.diagnostics()));
        whole.check_file(f);
        replayed_whole.check_recording(r);
    }
    EXPECT_EQ(text_of(replayed_whole.diagnostics()), text_of(whole.diagnostics()));
    EXPECT_EQ(replayed_whole.daemon_definitions().size(), whole.daemon_definitions().size());
}

}  // namespace
