// dct_parse_xml over the fuzzed bytes, written to a file, with a small field
// map of our own under the daemon table's names (so the sample definition files
// seed it): an opening handler that gives each entry a record, the stock value
// parsers for its fields, a global text, and an element that stops the read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vorex/daemon_control.h"

namespace {

struct Entry {
    char *name;
    char *help;
    int32_t pid;
    uint32_t flags;
};

Entry g_entries[4];
int g_next = 0;
char *g_default = nullptr;

void release(Entry &e) {
    std::free(e.name);
    std::free(e.help);
    e = Entry{};
}

int32_t entry_open(const field_map_t *, elem_frame_t *frame) {
    Entry &e = g_entries[g_next++ % 4];
    release(e);
    frame->usr_data = &e;
    return 0;
}

int32_t stop_open(const field_map_t *, elem_frame_t *) { return 1; }

#define AT(field) uint32_t(offsetof(Entry, field))
// clang-format off
const field_map_t kMap[] = {
    /* tag               offset     mask            handler        arg                   */
    { "daemon-entry",    0,         ELP_MASK_OPEN,  entry_open,    0                     },
    { "name",            AT(name),  ELP_MASK_CLOSE, parse_string,  0                     },
    { "description",     AT(help),  ELP_MASK_CLOSE, parse_string,  0                     },
    { "pid",             AT(pid),   ELP_MASK_CLOSE, parse_int,     0                     },
    { "optional",        AT(flags), ELP_MASK_CLOSE, parse_flags,   1                     },
    { "nohup",           AT(flags), ELP_MASK_CLOSE, parse_flags,   2                     },
    { "default-package", 0,         ELP_MASK_CLOSE, parse_gstring, uintptr_t(&g_default) },
    { "stop",            0,         ELP_MASK_OPEN,  stop_open,     0                     },
    { nullptr,           0,         0,              nullptr,       0                     },
};
// clang-format on
#undef AT

// One file per process, rewritten for every input; in memory when the system
// has a memory file system, since the disk would set the pace.
const std::string &input_path() {
    static const std::string path = [] {
        std::string templ =
            access("/dev/shm", W_OK) == 0 ? "/dev/shm/vorex-fuzz-XXXXXX" : "/tmp/vorex-fuzz-XXXXXX";
        int fd = mkstemp(templ.data());
        if (fd < 0) std::abort();
        close(fd);
        return templ;
    }();
    return path;
}

void cleanup() {
    for (Entry &e : g_entries) release(e);
    std::free(g_default);
    g_default = nullptr;
    unlink(input_path().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    input_path();
    std::atexit(cleanup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = std::fopen(input_path().c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    int32_t r = dct_parse_xml(input_path().c_str(), "daemon-table", kMap);
    if (r != 0 && r != 1) __builtin_trap();
    return 0;
}
