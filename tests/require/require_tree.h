// Definition trees for the permission table tests, and a readable view of it.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>

#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

namespace vorex::test {

inline std::string require_entry(std::string_view body) {
    return "<require-entry>" + std::string(body) + "</require-entry>\n";
}

// A definition file whose root holds one require-table with the given entries.
inline std::string require_file(std::string_view entries) {
    return "<?xml version=\"1.0\"?>\n<definitions>\n<require-table>\n" + std::string(entries) +
           "</require-table>\n</definitions>\n";
}

inline std::string require_fixture(std::string_view name) {
    return read_file(std::string(VOREX_TEST_DATA_DIR) + "/require/" + std::string(name));
}

// Loads the table from tree, the tree being the install root.
inline void load_require_table(const TempTree &tree) {
    path_set_kestova_prefix(tree.root().c_str());
    require_init();
}

// One line per loaded row: "name|alias|help|constant|flags", "-" for a null text.
inline std::string require_rows() {
    auto text = [](const char *s) { return s ? std::string(s) : std::string("-"); };
    std::string out;
    for (int32_t i = 0; i < require_count; ++i) {
        const require_entry_t &r = require_table[i];
        out += text(r.name) + "|" + text(r.alias) + "|" + text(r.help) + "|" + text(r.constant) + "|" +
               std::to_string(r.flags) + "\n";
    }
    return out;
}

inline std::string hex(uint64_t mask) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%" PRIx64, mask);
    return buf;
}

}  // namespace vorex::test
