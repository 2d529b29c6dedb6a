// The require-table section of a definition file: the fuzzed bytes are the only
// definition file of a tree, loaded by require_init; then the table is checked
// and emptied for the next input.
#include <unistd.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

namespace {

// One tree per process; its base.dml is rewritten for every input.
const std::string &input_path() {
    static const std::string path = [] {
        char root[] = "/tmp/vorex-fuzz-require-XXXXXX";
        if (!mkdtemp(root)) std::abort();
        const std::string dir = std::string(root) + "/usr/lib/dd";
        if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) std::abort();
        path_set_kestova_prefix(root);
        return dir + "/base.dml";
    }();
    return path;
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Every loaded row has a name, owns one bit and only the three flags; the row
// after the last is empty, so no name scan reads past the table.
void check_table() {
    check(require_count >= 0 && require_count <= REQUIRE_MAX);
    for (int32_t i = 0; i < require_count; ++i) {
        const require_entry_t &row = require_table[i];
        check(row.name != nullptr);
        check((row.flags & ~uint32_t{REQ_FLAG_VIEW | REQ_FLAG_CONFIGURE | REQ_FLAG_UI_HIDDEN}) == 0);
        check(require_name_to_index(row.name) <= i);
    }
    check(require_count == REQUIRE_MAX || require_table[require_count].name == nullptr);
    const uint64_t loaded = require_count == 64 ? ~uint64_t{0} : (uint64_t{1} << require_count) - 1;
    for (uint64_t *mask : {&REQ_CONFIG_BIT, &REQ_CONFIG_CONTROL_BIT, &REQ_CONFIGURE_BIT,
                           &REQ_CONTROL_BIT, &REQ_EDIT_BIT, &REQ_FIELD_BIT, &REQ_FLOPPY_BIT,
                           &REQ_FLOW_TAP_OP_BIT, &REQ_INTERFACE_BIT, &REQ_INTERFACE_CONTROL_BIT,
                           &REQ_ROLLBACK_BIT, &REQ_SECRET_BIT, &REQ_SECRET_CONTROL_BIT,
                           &REQ_TRACE_BIT, &REQ_TRACE_CONTROL_BIT, &REQ_VIEW_CONFIG_BIT,
                           &REQ_WHEEL_BIT}) {
        check(std::popcount(*mask) <= 1 && (*mask & ~loaded) == 0);
        *mask = 0;
    }
}

// A control row shares alias and constant with the row before it.
void empty_table() {
    for (int32_t i = 0; i <= REQUIRE_MAX; ++i) {
        require_entry_t &row = require_table[i];
        const bool shared = i > 0 && i < require_count && (row.flags & REQ_FLAG_CONFIGURE) &&
                            row.alias == require_table[i - 1].alias &&
                            row.constant == require_table[i - 1].constant;
        std::free(row.name);
        std::free(row.help);
        if (!shared) {
            std::free(row.alias);
            std::free(row.constant);
        }
    }
    std::memset(require_table, 0, sizeof require_table);
    require_count = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = std::fopen(input_path().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    require_init();
    check_table();
    empty_table();
    return 0;
}
