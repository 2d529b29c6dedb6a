// Definition trees for loading tests: written into a temporary install prefix.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

namespace vorex::test {

inline std::string entry(std::string_view inner) {
    return "<daemon-entry>" + std::string(inner) + "</daemon-entry>";
}

inline std::string named(std::string_view tag, std::string_view more = "") {
    return entry("<name>" + std::string(tag) + "</name>" + std::string(more));
}

// A definition file as the sample tree writes them: the daemon table inside <definitions>.
inline std::string definitions(std::string_view table_body) {
    return "<?xml version=\"1.0\"?>\n<definitions>\n<daemon-table>\n" + std::string(table_body) +
           "\n</daemon-table>\n</definitions>\n";
}

inline constexpr std::string_view kFirstDir = "usr/lib/dd/";
inline constexpr std::string_view kSecondDir = "opt/lib/dd/";

// The tags of the table as it stands, in slot order. It does not load: a load
// that admitted nothing would run again and refuse its entries once more.
inline std::vector<std::string> loaded_tags() {
    std::vector<std::string> tags;
    for (int32_t i = 0; i < dct_count; ++i) tags.emplace_back(dct_tag(dct_table[i]));
    return tags;
}

inline std::vector<std::string> unsupported_tags() {
    return {dct_unsupported_daemons, dct_unsupported_daemons + dct_unsupported_count};
}

// The tree becomes the install prefix of this process.
inline void install(const TempTree &tree) { path_set_kestova_prefix(tree.root().c_str()); }

// Makes the tree the install prefix and loads the table once.
inline void load(const TempTree &tree) {
    install(tree);
    daemon_control_init();
}

// Loads a tree of one file, base.dml of the first directory; its first record or null.
inline const dct_t *load_one_file(const TempTree &tree, std::string_view body) {
    tree.write(std::string(kFirstDir) + "base.dml", definitions(body));
    load(tree);
    return dct_table[0];
}

}  // namespace vorex::test
