// What the benchmarks of this program share: the generated trees, read once.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace vorex::bench {

// The default tree (install prefix of the loads) and the large one.
const std::string &corpus_root();
const std::string &large_root();

// The definition files of a tree in the order the loaders read them.
const std::vector<std::string> &load_paths();
// The files of the large tree, in memory.
const std::vector<std::string> &large_texts();
int64_t large_bytes();
// Start tags in the files of the default tree.
int64_t corpus_elements();

// What a child reports to its parent through a pipe.
struct ChildReport {
    int64_t ns = -1;  // -1: the child could not do its part
    int64_t allocs = 0;
    int64_t alloc_bytes = 0;
};

// Runs body in a child process and returns its report (ns -1 when the child
// failed or reported nothing).
template <class Body>
ChildReport in_child(Body &&body) {
    ChildReport report;
    int fds[2];
    if (pipe(fds) != 0) return report;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return report;
    }
    if (pid == 0) {
        close(fds[0]);
        ChildReport r = body();
        ssize_t n = write(fds[1], &r, sizeof r);
        _exit(n == ssize_t(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    ChildReport got;
    ssize_t n = read(fds[0], &got, sizeof got);
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (n == ssize_t(sizeof got) && WIFEXITED(status) && WEXITSTATUS(status) == 0) report = got;
    return report;
}

int64_t now_ns();

}  // namespace vorex::bench
