// A temporary install root for the table targets: the fuzzed bytes become its
// only definition file, rewritten for every input.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vorex/platform/path.h"

namespace vorex::fuzz {

class DefinitionTree {
public:
    // Makes <tmp>/usr/lib/dd/ and points the install prefix at <tmp>.
    DefinitionTree() {
        const char *tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorex-fuzz-XXXXXX";
        if (!mkdtemp(templ.data())) std::abort();
        root_ = templ;
        for (const char *dir : {"/usr", "/usr/lib", "/usr/lib/dd"})
            if (::mkdir((root_ + dir).c_str(), 0700) != 0) std::abort();
        file_ = root_ + "/usr/lib/dd/fuzz.dml";
        path_set_kestova_prefix(root_.c_str());
    }
    ~DefinitionTree() {
        ::unlink(file_.c_str());
        ::rmdir((root_ + "/usr/lib/dd").c_str());
        ::rmdir((root_ + "/usr/lib").c_str());
        ::rmdir((root_ + "/usr").c_str());
        ::rmdir(root_.c_str());
    }
    DefinitionTree(const DefinitionTree &) = delete;
    DefinitionTree &operator=(const DefinitionTree &) = delete;

    void write(const uint8_t *data, size_t size) const {
        int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) std::abort();
        while (size > 0) {
            ssize_t n = ::write(fd, data, size);
            if (n <= 0) std::abort();
            data += n;
            size -= size_t(n);
        }
        ::close(fd);
    }

private:
    std::string root_;
    std::string file_;
};

// Where the targets print: output is exercised, never looked at.
inline FILE *null_stream() {
    static FILE *out = std::fopen("/dev/null", "w");
    if (!out) std::abort();
    return out;
}

// A broken invariant is a find: stop with a crash that libFuzzer records.
#define VOREX_FUZZ_CHECK(cond) \
    do {                       \
        if (!(cond)) {         \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            __builtin_trap();  \
        }                      \
    } while (0)

}  // namespace vorex::fuzz
