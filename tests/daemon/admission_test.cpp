// Admission: derived defaults, per-file defaults, the table cap and the
// entries it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon_tree.h"
#include "vorex/platform/product.h"

using namespace vorex::test;

namespace {

using Tags = std::vector<std::string>;

std::string str(const char *s) { return s ? s : "(null)"; }

}  // namespace

TEST(Admission, DerivedDefaults) {
    struct Case {
        const char *tag, *alias, *description, *binary;
    };
    // clang-format off
    const Case cases[] = {
        {"pd",        "p-process",       "P process",       "/opt/sbin/pd"},
        {"abc",       "abc-process",     "Abc process",     "/opt/sbin/abc"},
        {"d",         "-process",        "D process",       "/opt/sbin/d"},
        {"dd",        "d-process",       "D process",       "/opt/sbin/dd"},
        {"fw-syncd",  "fw-sync-process", "Fw-sync process", "/opt/sbin/fw-syncd"},
        {"rtmD",      "rtmD-process",    "RtmD process",    "/opt/sbin/rtmD"},
        {"9d",        "9-process",       "9 process",       "/opt/sbin/9d"},
    };
    // clang-format on
    in_child([&] {
        TempTree tree;
        std::string body;
        for (const Case &c : cases) body += named(c.tag);
        load_one_file(tree, body);
        ASSERT_EQ(daemon_control_max(), static_cast<int32_t>(std::size(cases)));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.tag);
            const dct_t *d = daemon_control_find(c.tag);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(str(dct_alias(d)), c.alias);
            EXPECT_EQ(str(dct_name(d)), c.description);
            EXPECT_EQ(str(dct_binary(d)), c.binary);
            EXPECT_EQ(str(dct_init_args(d)), "-N");
            EXPECT_EQ(dct_package(d), nullptr);
            EXPECT_EQ(d->dc_restart, 1);
            EXPECT_EQ(d->dc_system_process, 1);
            EXPECT_EQ(d->dc_system_process_failover, 1);
            EXPECT_EQ(dct_tnpport(d), 0);
            EXPECT_EQ(d->dc_flags, 0u) << "no product list, so not optional";
            const uint8_t *products = dct_product_mask(d);
            ASSERT_NE(products, nullptr);
            for (int i = 0; i < 33; ++i) EXPECT_EQ(products[i], 0xFF) << i;
            EXPECT_EQ(products[33], 0x07);
        }
    });
}

TEST(Admission, LongTagsAreCut) {
    in_child([] {
        TempTree tree;
        const std::string near(1019, 'x'), far(1500, 'y');
        load_one_file(tree, named(near + "d") + named(far + "d"));
        ASSERT_EQ(daemon_control_max(), 2);
        const dct_t *a = dct_table[0], *b = dct_table[1];
        // 1023 characters in all: the suffix is cut, not the buffer overrun.
        EXPECT_EQ(str(dct_alias(a)), near + "-pro");
        EXPECT_EQ(str(dct_name(a)), "X" + std::string(1018, 'x') + " pro");
        EXPECT_EQ(str(dct_alias(b)), std::string(1023, 'y')) << "the d is cut before it is tested";
        EXPECT_EQ(str(dct_name(b)), "Y" + std::string(1022, 'y'));
        EXPECT_EQ(str(dct_binary(b)), "/opt/sbin/" + far + "d") << "the binary path is not cut";
        EXPECT_EQ(dct_ext_id(b), 0);
    });
}

TEST(Admission, GivenValuesStay) {
    in_child([] {
        TempTree tree;
        const dct_t *d = load_one_file(tree, entry(R"(
            <name>rtmd</name><ui-name>routing</ui-name><description>Routing manager</description>
            <binary>/sbin/rtmd</binary><init-args>-q</init-args><package>vorex-routing</package>
            <exec-name>rtmd.bin</exec-name><pid>-1</pid><pid-name>/var/run/routing.pid</pid-name>
            <config>/etc/rtmd.conf</config><constant>DAE_RTMD</constant><commit-check>rtmd-check</commit-check>
            <dyndb-commit>dyn</dyndb-commit><propagation-commit>prop</propagation-commit>
            <protocol-mastership>pm</protocol-mastership><chassis-mastership>cm</chassis-mastership>
            <gres>  keep  </gres><external-id>7</external-id>)"));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(str(dct_alias(d)), "routing");
        EXPECT_EQ(str(dct_name(d)), "Routing manager");
        EXPECT_EQ(str(dct_binary(d)), "/sbin/rtmd");
        EXPECT_EQ(str(dct_init_args(d)), "-q");
        EXPECT_EQ(str(dct_package(d)), "vorex-routing");
        EXPECT_EQ(str(dct_exec_name(d)), "rtmd.bin");
        EXPECT_EQ(dct_pid(d), -1);
        EXPECT_EQ(str(dct_pid_name(d)), "/var/run/routing.pid");
        EXPECT_EQ(str(dct_config(d)), "/etc/rtmd.conf");
        EXPECT_EQ(str(d->dc_constant), "DAE_RTMD");
        EXPECT_EQ(str(dct_commit_check(d)), "rtmd-check");
        EXPECT_EQ(str(dct_dyndb_commit(d)), "dyn");
        EXPECT_EQ(str(dct_propagation_commit(d)), "prop");
        EXPECT_EQ(str(dct_protocol_mastership(d)), "pm");
        EXPECT_EQ(str(dct_chassis_mastership(d)), "cm");
        EXPECT_EQ(str(dct_gres(d)), "keep");
        EXPECT_EQ(dct_ext_id(d), 7);
    });
}

TEST(Admission, PerFileDefaultsReachOnlyTheirFile) {
    in_child([] {
        TempTree tree;
        tree.write(
            std::string(kFirstDir) + "base.dml",
            definitions("<default-binary-path>/usr/sbin/</default-binary-path>"
                        "<default-package>vorex-routing</default-package>" +
                        named("xd") +
                        named("own", "<package>vorex-mpls</package><binary>/b/own</binary>")));
        tree.write(std::string(kSecondDir) + "later.dml", definitions(named("yd")));
        load(tree);
        ASSERT_EQ(loaded_tags(), (Tags{"xd", "own", "yd"}));
        const dct_t *xd = dct_table[0], *own = dct_table[1], *yd = dct_table[2];
        EXPECT_EQ(str(dct_binary(xd)), "/usr/sbin/xd");
        EXPECT_EQ(str(dct_package(xd)), "vorex-routing");
        EXPECT_EQ(str(dct_binary(own)), "/b/own");
        EXPECT_EQ(str(dct_package(own)), "vorex-mpls");
        EXPECT_EQ(str(dct_binary(yd)), "/opt/sbin/yd");
        EXPECT_EQ(dct_package(yd), nullptr);
        EXPECT_EQ(dct_default_package, nullptr) << "released after each file";
        EXPECT_EQ(dct_default_binary_path, nullptr);
        EXPECT_NE(dct_package(xd), dct_package(own)) << "each record holds its own copy";
    });
}

TEST(Admission, DefaultsAfterTheEntryStillCount) {
    // The default is read when its element closes; admission happens when the entry closes.
    in_child([] {
        TempTree tree;
        load_one_file(tree,
                      named("ad") + "<default-package>vorex-base</default-package>" + named("bd"));
        ASSERT_EQ(loaded_tags(), (Tags{"ad", "bd"}));
        EXPECT_EQ(dct_package(dct_table[0]), nullptr);
        EXPECT_EQ(str(dct_package(dct_table[1])), "vorex-base");
    });
}

TEST(Admission, ExternalIdentifiers) {
    struct Case {
        const char *tag, *element;
        int32_t id;
    };
    const int32_t rtmd = ext_dae_id_from_str("EXT_DAE_RTMD");
    const int32_t fw_syncd = ext_dae_id_from_str("EXT_DAE_FW_SYNCD");
    ASSERT_NE(rtmd, 0);
    ASSERT_NE(fw_syncd, 0);
    // clang-format off
    const Case cases[] = {
        {"ad",       "<external-id>42</external-id>",             42},
        {"bd",       "<external-id> EXT_DAE_CMDD </external-id>", 1},
        {"cd",       "<external-id>EXT_DAE_RTMD</external-id>",   rtmd},
        {"dd",       "<external-id>17abc</external-id>",          17},
        {"ed",       "<external-id>-3</external-id>",             -3},
        {"fd",       "<external-id>ext_dae_rtmd</external-id>",   0},
        {"rtmd",     "",                                          rtmd},
        {"fw-syncd", "",                                          fw_syncd},
        {"nosuchd",  "",                                          0},
        {"gd",       "<external-id></external-id>",               0},
        {"hd",       "<external-id/>",                            0},
        // 0 given is no identifier: the default from the tag applies.
        {"cmdd",     "<external-id>0</external-id>",              1},
        {"cfgmd",    "<external-id>EXT_DAE_NONE</external-id>",   2},
    };
    // clang-format on
    in_child([&] {
        TempTree tree;
        std::string body;
        for (const Case &c : cases) body += named(c.tag, c.element);
        load_one_file(tree, body);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.tag);
            const dct_t *d = daemon_control_find(c.tag);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(dct_ext_id(d), c.id);
        }
    });
}

TEST(Admission, VisibilityWords) {
    struct Case {
        const char *tag, *elements;
        int32_t restart, system_process, failover;
    };
    // clang-format off
    const Case cases[] = {
        {"ad", "",                                                   1, 1, 1},
        {"bd", "<restart/>",                                         1, 1, 1},
        {"cd", "<restart hidden/>",                                  0, 1, 1},
        {"dd", "<restart exclude></restart>",                        2, 1, 1},
        {"ed", "<restart hidden exclude/>",                          2, 1, 1},
        {"fd", "<restart exclude hidden/>",                          0, 1, 1},
        {"gd", "<restart mode=\"hidden\"/>",                         0, 1, 1},
        {"hd", "<restart visible/>",                                 1, 1, 1},
        {"id", "<restart hidden/><restart/>",                        1, 1, 1},
        {"jd", "<system-process exclude/>",                          1, 2, 1},
        {"kd", "<system-process-failover hidden/>",                  1, 1, 0},
        {"ld", "<restart HIDDEN/>",                                  1, 1, 1},
        {"md", "<restart>hidden</restart>",                          1, 1, 1},
    };
    // clang-format on
    in_child([&] {
        TempTree tree;
        std::string body;
        for (const Case &c : cases) body += named(c.tag, c.elements);
        load_one_file(tree, body);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.tag);
            const dct_t *d = daemon_control_find(c.tag);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->dc_restart, c.restart);
            EXPECT_EQ(d->dc_system_process, c.system_process);
            EXPECT_EQ(d->dc_system_process_failover, c.failover);
        }
    });
}

TEST(Admission, ManyAttributeWords) {
    in_child([] {
        TempTree tree;
        std::string words;
        for (int i = 0; i < 60; ++i) words += " w" + std::to_string(i);
        const dct_t *d = load_one_file(tree, named("ad", "<restart hidden" + words + " exclude/>"));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->dc_restart, 0) << "words past the fortieth are not looked at";
    });
}

TEST(Admission, EachFlagElementSetsExactlyItsBit) {
    struct FlagRow {
        const char *element;
        uint32_t bit;
        int32_t (*accessor)(const dct_t *);
    };
    static constexpr FlagRow kFlags[] = {
#define VOREX_FLAG(element, bit, accessor) {element, bit, accessor},
#include "daemon_flags.inc"
#undef VOREX_FLAG
    };
    in_child([] {
        TempTree tree;
        std::string body;
        for (size_t i = 0; i < std::size(kFlags); ++i) {
            const std::string e = kFlags[i].element;
            // Presence is what counts: text, none, or an empty-element tag.
            const std::string forms[] = {"<" + e + "/>", "<" + e + "></" + e + ">",
                                         "<" + e + ">no</" + e + ">"};
            body += named("f" + std::to_string(i) + "d", forms[i % 3]);
        }
        body += named("twiced", "<nohup/><nohup>0</nohup><hide-init/>");
        load_one_file(tree, body);
        ASSERT_EQ(daemon_control_max(), static_cast<int32_t>(std::size(kFlags) + 1));
        for (size_t i = 0; i < std::size(kFlags); ++i) {
            SCOPED_TRACE(kFlags[i].element);
            const dct_t *d = dct_table[i];
            EXPECT_EQ(d->dc_flags, kFlags[i].bit);
            EXPECT_EQ(kFlags[i].accessor(d), 1);
        }
        EXPECT_EQ(dct_table[std::size(kFlags)]->dc_flags, DCT_F_NOHUP | DCT_F_HIDE_INIT);
    });
}

TEST(Admission, EntryWithoutNameIsDropped) {
    in_child([] {
        TempTree tree;
        product_info_set_model(2);
        load_one_file(tree, named("ad") + entry("<ui-name>anon</ui-name>") +
                                entry("<product>vx480</product>") + "<daemon-entry/>" +
                                named("bd"));
        EXPECT_EQ(loaded_tags(), (Tags{"ad", "bd"}));
        EXPECT_EQ(dct_unsupported_count, 0) << "not listed as unsupported";
    });
}

TEST(Admission, NestedEntriesAreTwoRecords) {
    in_child([] {
        TempTree tree;
        load_one_file(
            tree,
            "<daemon-entry><name>outerd</name><daemon-entry><name>innerd</name></daemon-entry>"
            "<ui-name>outer</ui-name></daemon-entry>");
        EXPECT_EQ(loaded_tags(), (Tags{"innerd", "outerd"}));
        EXPECT_EQ(str(dct_alias(dct_table[1])), "outer");
        EXPECT_EQ(str(dct_alias(dct_table[0])), "inner-process");
    });
}

TEST(Admission, EntryLeftOpenIsNeitherAdmittedNorKept) {
    // Leak checkers see the record of the truncated entry released.
    in_child([] {
        TempTree tree;
        tree.write(std::string(kFirstDir) + "base.dml",
                   "<daemon-table>" + named("ad") +
                       "<daemon-entry><name>cutd</name><init-passthru><init-line>x");
        tree.write(std::string(kSecondDir) + "more.dml", definitions(named("bd")));
        tree.write(std::string(kSecondDir) + "mismatch_bad_close.dml",
                   definitions("<daemon-entry><name>mismatchd</name></ui-name></daemon-entry>"));
        load(tree);
        Tags tags = loaded_tags();
        EXPECT_EQ(tags.front(), "ad");
        EXPECT_EQ(daemon_control_find("cutd"), nullptr);
        EXPECT_EQ(daemon_control_find("mismatchd"), nullptr);
        EXPECT_NE(daemon_control_find("bd"), nullptr);
    });
}

TEST(Admission, EntriesLeftOpenByDirectReadsNeverBlockLaterEntries) {
    // A caller may drive the reader with the daemon map itself; broken files
    // leave their entries open for as long as it likes.
    in_child([] {
        TempTree tree;
        tree.write("cut.dml", "<daemon-table><daemon-entry><name>cutd</name>");
        tree.write("good.dml", definitions(named("ad")));
        const std::string cut = tree.path("cut.dml"), good = tree.path("good.dml");
        for (int i = 0; i < 3 * ELP_FRAME_COUNT; ++i)
            ASSERT_EQ(dct_parse_xml(cut.c_str(), "daemon-table", daemon_field_map), 0);
        EXPECT_EQ(dct_parse_xml(good.c_str(), "daemon-table", daemon_field_map), 1);
        EXPECT_EQ(loaded_tags(), (Tags{"ad"}));
    });
}

TEST(Admission, TableHoldsAtMost255) {
    in_child([] {
        TempTree tree;
        std::string body;
        for (int i = 0; i < 300; ++i) body += named("t" + std::to_string(i) + "d");
        load_one_file(tree, body);
        EXPECT_EQ(daemon_control_max(), 255);
        EXPECT_EQ(dct_table[255], nullptr);
        EXPECT_EQ(str(dct_tag(dct_table[254])), "t254d");
        EXPECT_EQ(dct_unsupported_count, 0) << "a full table lists nothing";
        for (int i = 0; i < 255; ++i) EXPECT_EQ(dct_index(dct_table[i]), i);
    });
}

TEST(Admission, UnsupportedListInOrderAndCapped) {
    in_child([] {
        TempTree tree;
        std::string body = named("here", "<product>vx480</product>");
        for (int i = 0; i < 300; ++i)
            body += named("u" + std::to_string(i) + "d", "<product>vx100 vx120</product>");
        body += entry("<product>vx100</product>");
        load_one_file(tree, body);
        EXPECT_EQ(loaded_tags(), (Tags{"here"}));
        ASSERT_EQ(dct_unsupported_count, 256);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(str(dct_unsupported_daemons[i]), "u" + std::to_string(i) + "d");
    });
}

TEST(Admission, NothingAdmittedLoadsAgain) {
    in_child([] {
        TempTree tree;
        tree.write(std::string(kFirstDir) + "base.dml",
                   definitions(named("ad", "<product>vx100</product>")));
        load(tree);
        EXPECT_EQ(dct_count, 0);
        EXPECT_EQ(dct_unsupported_count, 1);
        tree.write(std::string(kFirstDir) + "base.dml", definitions(named("bd")));
        EXPECT_EQ(daemon_control_max(), 1) << "an empty table is loaded again";
        // Loaded now: later files are not read.
        tree.write(std::string(kFirstDir) + "late.dml", definitions(named("cd")));
        EXPECT_EQ(daemon_control_init(), 1);
        EXPECT_EQ(daemon_control_find("cd"), nullptr);
        EXPECT_EQ(daemon_control_max(), 1);
    });
}

TEST(Admission, NoFilesAtAll) {
    in_child([] {
        TempTree tree;
        install(tree);
        EXPECT_EQ(daemon_control_init(), 1);
        EXPECT_EQ(daemon_control_max(), 0);
        EXPECT_EQ(daemon_control_find("ad"), nullptr);
        EXPECT_EQ(daemon_control_find_number(0), nullptr);
    });
}

TEST(Lookups, FindAndFindNumber) {
    in_child([] {
        TempTree tree;
        load_one_file(tree,
                      named("ad", "<ui-name>shared</ui-name>") + named("shared") + named("bd"));
        EXPECT_EQ(daemon_control_find("shared"), dct_table[0])
            << "the earlier record, by its alias";
        EXPECT_EQ(daemon_control_find("a-process"), nullptr);
        EXPECT_EQ(daemon_control_find("bd"), dct_table[2]);
        EXPECT_EQ(daemon_control_find("b-process"), dct_table[2]);
        EXPECT_EQ(daemon_control_find("BD"), nullptr);
        EXPECT_EQ(daemon_control_find(""), nullptr);
        EXPECT_EQ(daemon_control_find(nullptr), nullptr);
        EXPECT_EQ(daemon_control_find_number(-1), nullptr);
        EXPECT_EQ(daemon_control_find_number(3), nullptr);
        EXPECT_EQ(daemon_control_find_number(255), nullptr);
        EXPECT_EQ(daemon_control_find_number(2), dct_table[2]);
        EXPECT_EQ(daemon_control_max(), 3);
    });
}

TEST(Lookups, ACountOrSlotsChangedByACallerStayInBounds) {
    in_child([] {
        TempTree tree;
        load_one_file(tree, named("ad") + named("bd"));
        ASSERT_EQ(daemon_control_max(), 2);
        dct_t *ad = dct_table[0], *bd = dct_table[1];
        dct_table[0] = nullptr;
        EXPECT_EQ(daemon_control_find("bd"), bd) << "an emptied slot is passed over";
        EXPECT_EQ(daemon_control_find_number(0), nullptr);
        dct_table[0] = ad;
        dct_count = 100000;
        EXPECT_EQ(daemon_control_find("nosuchd"), nullptr) << "the walk ends with the array";
        EXPECT_EQ(daemon_control_find_number(DCT_TABLE_SIZE), nullptr);
        EXPECT_EQ(daemon_control_find_number(99999), nullptr);
        EXPECT_EQ(daemon_control_find_number(1), bd);
        dct_count = 2;
    });
}
