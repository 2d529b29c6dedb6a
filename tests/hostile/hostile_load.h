// Loading a table from one hostile definition file, and what every load must
// leave behind whatever the file held.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

namespace vorex::test::hostile {

inline constexpr std::string_view kDefinitionFile = "usr/lib/dd/input.dml";

inline std::string fixture(std::string_view name) {
    return read_file(std::string(VOREX_TEST_DATA_DIR) + "/hostile/" + std::string(name));
}

// A tree whose only definition file is content; the tree is the install root.
inline void use_only_file(const TempTree &tree, std::string_view content) {
    tree.write(kDefinitionFile, content);
    path_set_kestova_prefix(tree.root().c_str());
}

// Writes a big definition file piece by piece, so that the test itself never
// holds it in memory (peak memory is measured in the loading child).
class StreamedFile {
public:
    explicit StreamedFile(const TempTree &tree) {
        tree.mkdir("usr/lib/dd");
        out_.open(tree.path(kDefinitionFile), std::ios::binary | std::ios::trunc);
        path_set_kestova_prefix(tree.root().c_str());
    }
    StreamedFile &operator<<(std::string_view s) {
        out_.write(s.data(), std::streamsize(s.size()));
        size_ += s.size();
        return *this;
    }
    StreamedFile &repeat(std::string_view s, size_t times) {
        std::string chunk;
        for (size_t n = std::max<size_t>(1, (1u << 16) / std::max<size_t>(1, s.size())); times > 0;) {
            const size_t now = std::min(n, times);
            chunk.clear();
            for (size_t i = 0; i < now; ++i) chunk += s;
            *this << chunk;
            times -= now;
        }
        return *this;
    }
    size_t close() {
        out_.close();
        EXPECT_TRUE(out_.good()) << "cannot write the definition file";
        return size_;
    }

private:
    std::ofstream out_;
    size_t size_ = 0;
};

// Peak resident size of this process so far, in bytes.
inline size_t peak_rss() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return size_t(usage.ru_maxrss) * 1024;
}

inline std::vector<std::string> loaded_tags() {
    std::vector<std::string> tags;
    for (int32_t i = 0; i < dct_count; ++i) tags.emplace_back(dct_table[i]->dc_tag);
    return tags;
}

// What admission guarantees of every record it keeps, whatever the input.
inline void expect_sound_daemon_table() {
    ASSERT_GE(dct_count, 0);
    ASSERT_LE(dct_count, DCT_MAX_DAEMONS);
    for (int32_t i = 0; i < DCT_TABLE_SIZE; ++i) {
        const dct_t *d = dct_table[i];
        if (i >= dct_count) {
            EXPECT_EQ(d, nullptr) << "slot " << i;
            continue;
        }
        ASSERT_NE(d, nullptr) << "slot " << i;
        EXPECT_EQ(d->dc_index, i);
        ASSERT_NE(d->dc_tag, nullptr);
        EXPECT_NE(d->dc_alias, nullptr);
        EXPECT_NE(d->dc_description, nullptr);
        EXPECT_NE(d->dc_binary, nullptr);
        EXPECT_NE(d->dc_init_args, nullptr);
        ASSERT_NE(d->dc_products, nullptr);
        EXPECT_NE(dct_has_product_support(d), 0);
    }
    ASSERT_GE(dct_unsupported_count, 0);
    ASSERT_LE(dct_unsupported_count, DCT_TABLE_SIZE);
    for (int32_t i = 0; i < dct_unsupported_count; ++i) EXPECT_NE(dct_unsupported_daemons[i], nullptr);
}

inline void expect_sound_require_table() {
    ASSERT_GE(require_count, 0);
    ASSERT_LE(require_count, REQUIRE_MAX);
    for (int32_t i = 0; i < REQUIRE_TABLE_SIZE; ++i) {
        const require_entry_t &r = require_table[i];
        if (i >= require_count) {
            EXPECT_TRUE(!r.name && !r.alias && !r.help && !r.constant && r.flags == 0) << "row " << i;
            continue;
        }
        EXPECT_NE(r.name, nullptr) << "row " << i;
        EXPECT_EQ(r.flags & ~(REQ_FLAG_VIEW | REQ_FLAG_CONFIGURE | REQ_FLAG_UI_HIDDEN), 0u);
    }
}

inline std::string lines_of(const dct_t *d) {
    std::string out;
    for (const dip_t *g = d->dc_init_passthru; g; g = g->dip_next)
        for (const dips_t *l = g->dip_lines; l; l = l->dips_next) out += std::string(l->dips_str ? l->dips_str : "-") + ";";
    return out;
}

}  // namespace vorex::test::hostile
