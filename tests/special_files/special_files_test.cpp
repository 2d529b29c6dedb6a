// Definition names that lead to no regular file: a link to /dev/zero (no
// end), a link to the caller's standard input, a FIFO whose writer never
// writes, a socket and a directory. A load reads none of them, returns at
// once, and gives the tables of the tree without them, with one warning line
// for each name in each table's load.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <syslog.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/interposition.h"
#include "support/table_dumps.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

namespace {

std::vector<std::string> g_warnings, g_errors;

// One daemon entry and one permission row, both named name.
std::string definitions(const std::string &name) {
    return "<definitions><daemon-table><daemon-entry><name>" + name +
           "</name></daemon-entry></daemon-table><require-table><require-entry><name>" + name +
           "</name><view/></require-entry></require-table></definitions>\n";
}

void regular_files(const vorex::test::TempTree &tree) {
    tree.write("usr/lib/dd/base.dml", definitions("alphad"));
    tree.write("usr/lib/dd/plain.dml", definitions("bravod"));
    tree.write("opt/lib/dd/more.dml", definitions("charlied"));
}

// The names of the special files below the tree, as a load names them
// ("/opt/lib/dd/" ends in a slash, and fixed.dml is found by its name).
const char *const kSpecial[] = {"usr/lib/dd/zero.dml", "usr/lib/dd/stdin.dml", "usr/lib/dd/fifo.dml",
                                "usr/lib/dd/sock.dml", "usr/lib/dd/dir.dml",   "opt/lib/dd//fixed.dml"};

std::string dumps() { return vorex::test::daemon_table_dump() + vorex::test::permission_table_dump(); }

void note_log(int priority, const char *text) {
    if ((priority & LOG_PRIMASK) == LOG_WARNING) g_warnings.emplace_back(text);
    if ((priority & LOG_PRIMASK) == LOG_ERR) g_errors.emplace_back(text);
}

}  // namespace

VOREX_SYSLOG_TO(note_log)

TEST(SpecialFiles, NamesOfNoRegularFileAreSkippedAtOnceWithAWarning) {
    vorex::test::TempTree plain;
    regular_files(plain);
    const std::string clean = vorex::test::child_reply([&] {
        path_set_kestova_prefix(plain.root().c_str());
        daemon_control_init();
        require_init();
        return dumps();
    }, vorex::test::ChildExit::immediately);
    ASSERT_NE(clean.find("charlied"), std::string::npos) << clean;

    vorex::test::TempTree tree;
    regular_files(tree);
    ASSERT_EQ(symlink("/dev/zero", tree.path("usr/lib/dd/zero.dml").c_str()), 0);
    ASSERT_EQ(symlink("/proc/self/fd/0", tree.path("usr/lib/dd/stdin.dml").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", tree.path("opt/lib/dd/fixed.dml").c_str()), 0);
    ASSERT_EQ(mkfifo(tree.path("usr/lib/dd/fifo.dml").c_str(), 0644), 0);
    tree.mkdir("usr/lib/dd/dir.dml");
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock_path = tree.path("usr/lib/dd/sock.dml");
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    sock_path.copy(addr.sun_path, sock_path.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr *>(&addr), sizeof addr), 0);

    // The writer holds the FIFO open and never writes: a read of it would wait for ever.
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        alarm(120);
        if (open(tree.path("usr/lib/dd/fifo.dml").c_str(), O_RDWR) < 0) _exit(1);
        pause();
        _exit(0);
    }

    const std::string reply = vorex::test::child_reply([&] {
        // A hang is a failure, not a test that never ends.
        alarm(60);
        // Standard input holds a whole definition file, and ends.
        int in[2];
        if (pipe(in) != 0) return std::string("no pipe");
        const std::string text = definitions("stdind");
        if (write(in[1], text.data(), text.size()) != ssize_t(text.size())) return std::string("no write");
        close(in[1]);
        dup2(in[0], 0);
        path_set_kestova_prefix(tree.root().c_str());
        daemon_control_init();
        require_init();
        std::string lines;
        for (const std::string &w : g_warnings) lines += "warning: " + w + "\n";
        for (const std::string &e : g_errors) lines += "error: " + e + "\n";
        return dumps() + "\x1e" + lines;
    }, vorex::test::ChildExit::with_exit);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    close(sock);

    const size_t sep = reply.find('\x1e');
    ASSERT_NE(sep, std::string::npos) << reply;
    EXPECT_EQ(reply.substr(0, sep), clean) << "the tables of the tree without the special names";
    const std::string lines = reply.substr(sep + 1);
    std::string expected;
    for (const char *table : {"daemon table", "permission table"}) {
        for (const char *name : kSpecial) {
            SCOPED_TRACE(std::string(table) + " " + name);
            const std::string line = "warning: " + std::string(table) + ": " + tree.root() + "/" + name +
                                     ": not a regular file, skipped\n";
            EXPECT_NE(lines.find(line), std::string::npos) << lines;
            expected += line;
        }
    }
    EXPECT_EQ(lines.size(), expected.size()) << "one warning for each name in each load, and no more:\n" << lines;
}
