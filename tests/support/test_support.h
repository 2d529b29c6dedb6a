// Helpers shared by the test programs.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vorex::test {

// A temporary directory, removed with everything in it when the object goes.
// Used as an install prefix: write("usr/lib/dd/base.dml", "...").
class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    const std::string &root() const { return root_; }
    std::string path(std::string_view rel) const;
    // Creates the parent directories as needed and replaces the file.
    void write(std::string_view rel, std::string_view content) const;
    void mkdir(std::string_view rel) const;

private:
    std::string root_;
};

// Runs body in a forked child and fails the calling test when the child fails
// (its assertion messages are printed by the child as usual). The daemon and
// permission tables load once per process, so each differently set-up load
// runs in a child of its own.
void in_child(const std::function<void()> &body);

// How a child of child_reply ends once its answer is written.
enum class ChildExit {
    immediately,  // _exit: nothing set up before the fork runs again
    with_exit,    // exit: sanitizers and leak checkers report at exit, with their own status
};

// Runs fn in a forked child and hands back the text it returned, or how the
// child ended when it did not exit with 0.
std::string child_reply(const std::function<std::string()> &fn, ChildExit how);

// What fn wrote to standard output (C stdio and file descriptor 1).
std::string capture_stdout(const std::function<void()> &fn);

std::string read_file(const std::string &path);

}  // namespace vorex::test
