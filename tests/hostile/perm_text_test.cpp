// Permission texts as a user may type them: enormous, empty, binary, or close
// to a known name without being one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostile/hostile_load.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"

namespace {

using namespace vorex::test;
using namespace vorex::test::hostile;

// Rows: 0 firewall (alias filters), 1 firewall-control, 2 access, 3 flow-tap-operation.
const char kTable[] =
    "<require-table>"
    "<require-entry><name>firewall</name><alias>filters</alias><help>f</help><view/><configure/></require-entry>"
    "<require-entry><name>access</name><help>a</help></require-entry>"
    "<require-entry><name>flow-tap-operation</name><help>t</help><constant>REQ_FLOW_TAP_OP</constant></require-entry>"
    "</require-table>";

void with_table(const std::function<void()> &body) {
    in_child([&] {
        TempTree tree;
        use_only_file(tree, kTable);
        require_init();
        ASSERT_EQ(require_count, 4);
        body();
    });
}

std::string text(const char *s) { return s ? s : "(null)"; }

struct Case {
    const char *what;
    std::string permissions;
    std::string first_unmatched;  // from require_set_permbits; "(null)" when all match
    std::string all_unmatched;    // from require_get_permbits
    uint64_t mask;                // from require_get_permbits
};

const std::string kHuge(10u << 20, 'x');
const std::string kCommas(1000000, ',');

const Case kCases[] = {
    {"a name of 10 MB is cut in both buffers", kHuge + ",access", kHuge.substr(0, 2047), " " + kHuge.substr(0, 254), 0x4},
    {"a million separators: empty names only", kCommas, "", std::string(255, ' '), 0},
    {"a known name with a letter less", "firewal", "firewal", " firewal", 0},
    {"a known name with a letter more", "firewall-controlx,access", "firewall-controlx", " firewall-controlx", 0x4},
    {"an alias and a control row by name", "filters firewall-control", "(null)", "(null)", 0x3},
    {"the keyword in capitals is no keyword", "ALL", "ALL", " ALL", 0},
    {"the keyword before a newline", "all\naccess", "all\naccess", "(null)", ~uint64_t(0x8) | 0x4},
    {"bytes of no character set", "\xff\xfe\x80,access", "\xff\xfe\x80", " \xff\xfe\x80", 0x4},
    {"separators at both ends", "\taccess,", "", "  ", 0x4},
};

}  // namespace

TEST(HostilePermissionText, EveryCaseConvertsWithinTheBuffers) {
    with_table([] {
        for (const Case &c : kCases) {
            SCOPED_TRACE(c.what);
            uint64_t set_mask = 0x77;
            const char *first = require_set_permbits(c.permissions.c_str(), &set_mask);
            EXPECT_EQ(text(first), c.first_unmatched);
            if (first) {
                EXPECT_EQ(set_mask, 0x77u) << "left unwritten";
            }
            const char *all = "not written";
            uint64_t mask = 0;
            ASSERT_EQ(require_get_permbits(c.permissions.c_str(), &all, &mask), 1);
            EXPECT_EQ(text(all), c.all_unmatched);
            EXPECT_EQ(mask, c.mask);
            EXPECT_EQ(require_is_set(c.permissions.c_str(), 0), first ? 0 : 1);
        }
    });
}

TEST(HostilePermissionText, MasksToNamesNeverPassTheBuffer) {
    with_table([] {
        const std::string full = "firewall firewall-control access flow-tap-operation ";
        for (size_t size : {size_t(1), size_t(2), size_t(9), size_t(10), full.size(), full.size() + 1, size_t(4096)}) {
            SCOPED_TRACE("buffer of " + std::to_string(size));
            std::string buf(size + 8, 'Z');
            ASSERT_EQ(require_bits_encode(buf.data(), size, ~uint64_t(0)), buf.data());
            const std::string got(buf.c_str());
            EXPECT_EQ(got, full.substr(0, std::min(full.size(), size - 1)));
            EXPECT_EQ(buf.substr(size), std::string(8, 'Z')) << "written past the size";
        }
        char untouched = 'u';
        EXPECT_EQ(require_bits_encode(&untouched, 0, ~uint64_t(0)), &untouched);
        EXPECT_EQ(untouched, 'u');
        char buf[64];
        require_bits_encode(buf, sizeof buf, uint64_t(1) << 63);
        EXPECT_STREQ(buf, "") << "a bit above the rows names nothing";
    });
}
