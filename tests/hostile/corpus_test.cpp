// Each small bad input of tests/data/hostile as the only definition file: the
// library survives, keeps what came before the damage and releases the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "hostile/hostile_load.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"

namespace {

using namespace vorex::test;
using namespace vorex::test::hostile;

const dct_t *find(const char *tag) {
    for (int32_t i = 0; i < dct_count; ++i)
        if (std::string(dct_table[i]->dc_tag) == tag) return dct_table[i];
    return nullptr;
}

std::string text(const char *s) { return s ? s : "(null)"; }

struct Case {
    const char *file;
    std::vector<std::string> tags;                // admitted, in slot order
    std::function<void()> more = [] {};           // what else the load must have kept
};

const Case kCases[] = {
    {"empty_bad_file.dml", {}},
    {"bom_bad_only.dml", {}},
    {"bom_then_table.dml", {"bomd"}},
    {"garbage_bad_binary.dml", {}},
    // The entry that closed before the noise stays.
    {"garbage_bad_markup.dml", {"firstd"}},
    // A NUL inside a tag ends the read there: the entry it cut is released.
    {"nul_bad_in_tag.dml", {"befored"}},
    {"utf8_bad_invalid.dml", {"utfd", "\xff\xfe" "d"},
     [] {
         const dct_t *d = find("utfd");
         ASSERT_NE(d, nullptr);
         // Kept byte for byte: nothing checks, replaces or drops bad sequences.
         EXPECT_EQ(text(d->dc_description), "bad \xff\xfe \xc3 \xe2\x82 over\xc0\xaf long \xed\xa0\x80 end");
         EXPECT_EQ(text(d->dc_alias), "caf\xc3\xa9");
     }},
    {"crlf_line_ends.dml", {"crlfd", "crd"},
     [] {
         const dct_t *d = find("crlfd");
         ASSERT_NE(d, nullptr);
         EXPECT_EQ(text(d->dc_description), "Line\nends");
         EXPECT_EQ(lines_of(d), "one;two;");
         EXPECT_EQ(d->dc_restart, 0);
     }},
    {"entities_every_kind.dml", {"entd"},
     [] {
         const dct_t *d = find("entd");
         ASSERT_NE(d, nullptr);
         // Predefined and character references decode ("&#X" is none); entities of the DOCTYPE
         // are never expanded, undefined ones stay as written.
         EXPECT_EQ(text(d->dc_description), "&<>\"'|AB&#X43;|&boom;|&lol2;|&ext;|&undefined;");
         EXPECT_EQ(text(d->dc_config), "\xf0\x9f\x98\x80\xc3\xa9");
         // A reference to no character (NUL, a surrogate, past U+10FFFF, too
         // long) stays as written too, so no text is ever cut short by one.
         EXPECT_EQ(text(d->dc_alias), "&#0;|&#;|&#x;|&#xFFFFFFFF;|&#99999999999;|&#xD800;|&#1114112;|&;|& |&amp");
     }},
    {"duplicates_in_entry.dml", {"dupd"},
     [] {
         const dct_t *d = find("dupd");
         ASSERT_NE(d, nullptr);
         // The last text wins, flags add up, every group stays.
         EXPECT_EQ(text(d->dc_description), "last description");
         EXPECT_EQ(text(d->dc_alias), "two");
         EXPECT_EQ(d->dc_pid, 7);
         EXPECT_EQ(d->dc_ext_id, 13);
         EXPECT_EQ(d->dc_flags, DCT_F_OPTIONAL | DCT_F_NOHUP | DCT_F_ROLE_DRE);
         EXPECT_EQ(d->dc_restart, 1);
         EXPECT_EQ(d->dc_system_process, 0);
         EXPECT_EQ(d->dc_products[0], 0x04) << "vx100 (2)";
         EXPECT_EQ(d->dc_products[1], 0x04) << "vx480 (10)";
         EXPECT_EQ(lines_of(d), "a;b;c;");
         EXPECT_EQ(text(d->dc_package), "per-file-last");
         EXPECT_EQ(dct_default_package, nullptr) << "per-file defaults end with their file";
     }},
    {"sample_entries.dml", {"routed", "cmdd", "snmad", "almd"},
     [] {
         ASSERT_EQ(dct_unsupported_count, 1);
         EXPECT_EQ(text(dct_unsupported_daemons[0]), "lcd");
         const dct_t *routed = find("routed");
         ASSERT_NE(routed, nullptr);
         EXPECT_EQ(lines_of(routed), "route-cache 4096;fib-mode=fast;");
         EXPECT_EQ(text(routed->dc_binary), "/usr/sbin/routed");
         EXPECT_EQ(text(routed->dc_package), "vx-base");
         const dct_t *snmad = find("snmad");
         ASSERT_NE(snmad, nullptr);
         EXPECT_EQ(text(snmad->dc_config), "/etc/snmp <agent>.conf");
         EXPECT_EQ(snmad->dc_system_process, 2);
     }},
};

}  // namespace

TEST(HostileCorpus, EachFileLoadsSoundlyAndKeepsWhatItShould) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.file);
        in_child([&] {
            TempTree tree;
            use_only_file(tree, fixture(c.file));
            daemon_control_init();
            expect_sound_daemon_table();
            EXPECT_EQ(loaded_tags(), c.tags);
            c.more();
            // Whatever the first load kept, asking again changes nothing or loads anew.
            const int32_t count = dct_count;
            EXPECT_EQ(daemon_control_max(), count);
            expect_sound_daemon_table();
        });
    }
}

TEST(HostileCorpus, EachFileAsAPermissionFileLoadsSoundly) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.file);
        in_child([&] {
            TempTree tree;
            use_only_file(tree, fixture(c.file));
            require_init();
            expect_sound_require_table();
            EXPECT_EQ(require_count, 0) << "no file of daemons holds a permission";
        });
    }
}

TEST(HostileCorpus, NulInsideATextCutsThatTextOnly) {
    in_child([] {
        TempTree tree;
        use_only_file(tree, fixture("nul_bad_in_text.dml"));
        daemon_control_init();
        expect_sound_daemon_table();
        EXPECT_EQ(loaded_tags(), (std::vector<std::string>{"befored", "nu", "afterd"}));
        const dct_t *d = find("nu");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(text(d->dc_description), "half");
    });
}

TEST(HostileCorpus, DuplicateElementsOfAPermissionEntry) {
    in_child([] {
        TempTree tree;
        use_only_file(tree, fixture("require_duplicates.dml"));
        require_init();
        expect_sound_require_table();
        ASSERT_EQ(require_count, 3);
        // The last text wins and the flags add up (a flag element twice is once).
        EXPECT_EQ(text(require_table[0].name), "interface");
        EXPECT_EQ(text(require_table[0].alias), "ifaces");
        EXPECT_EQ(text(require_table[0].help), "Can view interfaces");
        EXPECT_EQ(require_table[0].flags, REQ_FLAG_VIEW);
        EXPECT_EQ(text(require_table[1].name), "interface-control");
        EXPECT_EQ(require_table[1].flags, REQ_FLAG_CONFIGURE);
        EXPECT_EQ(REQ_INTERFACE_BIT, uint64_t(1) << 0);
        EXPECT_EQ(REQ_INTERFACE_CONTROL_BIT, uint64_t(1) << 1);
        EXPECT_EQ(REQ_EDIT_BIT, 0u) << "the first constant was replaced";
        EXPECT_EQ(text(require_table[2].name), "trace");
        EXPECT_EQ(require_table[2].flags, REQ_FLAG_UI_HIDDEN);
    });
}
