// What the benchmarks of this program share: the generated trees, read once.
#pragma once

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
    int64_t page_faults = 0;  // minor and major, of the timed work alone
};

// The cold loads, each done by a fresh process (this program started again in
// a child mode), so its heap and tables are as a program's are at its start.
// bare_twice is the floor of our loads: every file opened, measured, read and
// closed twice, as our two loaders do, and nothing parsed.
enum class ColdLoad { ours, expat, expat_twice, bare_twice };

// Starts the program again to do one cold load and returns what it reported
// (ns -1 when it failed or reported nothing).
ChildReport cold_load_in_fresh_process(ColdLoad what);

// The child mode: does the load and writes its report to fd.
int run_cold_load_child(ColdLoad what, int fd);

int64_t now_ns();

}  // namespace vorex::bench
