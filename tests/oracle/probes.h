// What the library and dctl make of a tree on disk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mutations.h"

namespace vorex::oracle {

// Writes tree below root, which is emptied first. A FIFO or device link is
// left out when with_odd_files is false.
void write_tree(const std::string &root, const Tree &tree, bool with_odd_files);

// Both tables as the library loads them with root as install prefix, in a
// child process of their own.
std::string library_tables(const std::string &root);

struct Problem {
    std::string file;  // below the root
    uint32_t line = 0, column = 0;
    std::string severity, message;

    bool operator==(const Problem &) const = default;
    auto operator<=>(const Problem &) const = default;
    std::string text() const;
};

struct CheckRun {
    std::vector<Problem> problems;
    int status = -1;
    std::string failure;  // not empty when dctl did not give a JSON report
};

// dctl --root ROOT --json check [ROOT/file]
CheckRun dctl_check(const std::string &root, const std::string &file);

// One dctl lsp session for many documents.
class LspSession {
  public:
    LspSession();
    ~LspSession();
    LspSession(const LspSession &) = delete;
    LspSession &operator=(const LspSession &) = delete;

    // Opens the file at path with text, gives what the server publishes for it
    // (paths below root), and closes it again.
    CheckRun diagnostics(const std::string &root, const std::string &path, const std::string &text);

  private:
    std::string read_message();
    void send(const std::string &body);

    int pid_ = -1;
    FILE *to_ = nullptr, *from_ = nullptr;
    int next_id_ = 1;
};

}  // namespace vorex::oracle
