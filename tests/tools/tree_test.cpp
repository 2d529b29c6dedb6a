// dctl on what a fixture in the source tree cannot hold: a fifo, an unreadable
// or very large file, and output that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dctl_run.h"
#include "support/test_support.h"

namespace {

// Makes awkward files and outputs at run time and checks dctl's messages and exit status on them.
// run_dctl serves where captured output is enough; shell() serves where the case needs a
// redirection, a pipe, a background process or an ignored signal. Each test has a temporary tree
// of its own, and write_long_tree fills it for the tests in which writing the output fails.
const std::string kEntry =
    "<daemon-table><daemon-entry><name>tstd</name></daemon-entry></daemon-table>\n";

// A shell line's exit status and what it wrote to standard error.
struct Shell {
    // The exit code, or -1 when the shell did not exit normally.
    int status;
    std::string err;
};

Shell shell(const vorex::test::TempTree &tree, const std::string &line) {
    std::string err = tree.path("stderr.txt");
    // The parentheses make the redirection cover the whole line. Without them it would apply only
    // to the last command, and messages from earlier parts of a pipeline or list would be lost to
    // the test.
    int raw = std::system(("(" + line + ") 2>" + err).c_str());
    // system() returns a wait status, not an exit code: on Linux an exit with 1 arrives as 256, so
    // it has to be unpacked before it is compared.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, vorex::test::read_file(err)};
}

// Enough daemons for a list over 4 KiB, which stdio writes only at exit.
void write_long_tree(const vorex::test::TempTree &tree) {
    std::string file = "<daemon-table>";
    // The number in each name keeps the 200 daemons distinct. The names take 13 to 15 characters,
    // and an average of 21 bytes a line is enough to pass 4 KiB.
    for (int i = 0; i < 200; ++i)
        file += "<daemon-entry><name>tstlongname" + std::to_string(i) + "d</name></daemon-entry>";
    tree.write("usr/lib/dd/base.dml", file + "</daemon-table>\n");
}

TEST(DctlTree, AFifoIsReportedAndTheOtherFilesAreChecked) {
    vorex::test::TempTree tree;
    tree.write("usr/lib/dd/base.dml", kEntry);
    tree.write("opt/lib/dd/later.dml",
               "<daemon-table><daemon-entry></daemon-entry></daemon-table>\n");
    tree.mkdir("usr/lib/dd");
    ASSERT_EQ(mkfifo(tree.path("usr/lib/dd/pipe.dml").c_str(), 0600), 0);
    dctl::test::Run r = dctl::test::run_dctl({"--root", tree.root(), "check"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("pipe.dml: error: not a regular file (a FIFO): the library skips it"),
              std::string::npos)
        << r.out;
    // The opening daemon-table tag takes 14 characters, so the nameless entry starts at column 15.
    // Finding this error also shows that the check went on to other files despite the fifo.
    EXPECT_NE(r.out.find("later.dml:1:15: error: <daemon-entry> without <name>"), std::string::npos)
        << r.out;
    // The fifo counts as checked along with the two regular files.
    EXPECT_NE(r.out.find("3 files checked"), std::string::npos) << r.out;
    // The table commands name the fifo as check does, and the read plan passes it over.
    dctl::test::Run list = dctl::test::run_dctl({"--root", tree.root(), "list"});
    EXPECT_NE(list.err.find("pipe.dml: not a regular file (a FIFO): the library skips it"),
              std::string::npos)
        << list.err;
    dctl::test::Run files = dctl::test::run_dctl({"--root", tree.root(), "--json", "files"});
    EXPECT_NE(files.out.find("\"detail\": \"a FIFO\""), std::string::npos) << files.out;
}

TEST(DctlTree, AFifoNamedOnTheCommandLineIsNotOpened) {
    vorex::test::TempTree tree;
    tree.mkdir("d");
    ASSERT_EQ(mkfifo(tree.path("d/pipe.dml").c_str(), 0600), 0);
    // A writer that never writes would hold a read of the fifo for ever.
    Shell s = shell(tree, "sleep 5 > " + tree.path("d/pipe.dml") + " & " + std::string(DCTL_PATH) +
                              " check " + tree.path("d/pipe.dml") + " > " + tree.path("out.txt") +
                              "; status=$?; kill $! 2>/dev/null; exit $status");
    // The line saves dctl's status before kill replaces it, then exits with it. The kill is needed
    // when all goes well too: with no reader, the background shell is still waiting to open the
    // fifo.
    EXPECT_EQ(s.status, 1) << s.err;
    EXPECT_NE(vorex::test::read_file(tree.path("out.txt"))
                  .find("pipe.dml: error: not a regular file (a FIFO)"),
              std::string::npos);
}

TEST(DctlTree, AnUnreadableFileIsNamedAfterTheTables) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    vorex::test::TempTree tree;
    tree.write("usr/lib/dd/base.dml", kEntry);
    tree.write("opt/lib/dd/other.dml", kEntry);
    // The other file holds the same daemon and stays readable. The list therefore succeeds and
    // only warns on standard error, while check counts the unreadable file as an error.
    ASSERT_EQ(chmod(tree.path("usr/lib/dd/base.dml").c_str(), 0), 0);
    dctl::test::Run list = dctl::test::run_dctl({"--root", tree.root(), "list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.err.find("base.dml: cannot read: "), std::string::npos) << list.err;
    EXPECT_NE(list.err.find("; the library reads nothing of it; run dctl check"), std::string::npos)
        << list.err;
    dctl::test::Run check = dctl::test::run_dctl({"--root", tree.root(), "check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("cannot read"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("2 files checked"), std::string::npos) << check.out;
}

TEST(DctlTree, AFileOverOneMebibyteIsAWarning) {
    vorex::test::TempTree tree;
    // The padding alone is 1048576 bytes, exactly 1 MiB; the entry in front takes the file over.
    // Spaces after the closing tag keep the XML well formed, and a warning leaves the status at 0.
    std::string padding(size_t(1) << 20, ' ');
    tree.write("usr/lib/dd/base.dml", kEntry + padding);
    dctl::test::Run r = dctl::test::run_dctl({"--root", tree.root(), "check"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("base.dml: warning: the file is over 1 MiB"), std::string::npos) << r.out;
}

TEST(DctlTree, OutputThatCannotBeWrittenIsOneMessageAndStatusOne) {
    vorex::test::TempTree tree;
    write_long_tree(tree);
    for (const char *command : {"list", "check", "--help"}) {
        SCOPED_TRACE(command);
        // Every write to /dev/full fails with ENOSPC, but buffered output meets that only when the
        // buffer is written out, which for short output is at exit.
        Shell s = shell(tree, std::string(DCTL_PATH) + " --root " + tree.root() + " " + command +
                                  " >/dev/full");
        EXPECT_EQ(s.status, 1);
        // The whole of standard error is compared, so a second message for the same failure would
        // not pass.
        EXPECT_EQ(s.err, "dctl: cannot write the output: No space left on device\n");
    }
}

TEST(DctlTree, OutputCutByAClosedPipeEndsQuietly) {
    vorex::test::TempTree tree;
    write_long_tree(tree);
    // With SIGPIPE ignored the write fails with EPIPE instead of ending the process.
    Shell s = shell(tree, "trap '' PIPE; " + std::string(DCTL_PATH) + " --root " + tree.root() +
                              " list | head -c 10 >/dev/null");
    // Only standard error is checked, because a pipeline's status is that of its last command,
    // here head.
    EXPECT_EQ(s.err, "");
}

}  // namespace
