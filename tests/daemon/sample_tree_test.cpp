// The sample definition tree against the catalogue: every daemon it describes
// is one of ours, with the catalogue's number and package.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "daemon_tree.h"
#include "vorex/platform/product.h"

using namespace vorex::test;

namespace {

struct Known {
    int32_t number;
    std::string package;
};

std::map<std::string, Known> catalogue() {
    std::map<std::string, std::string> packages;
#define VOREX_PACKAGE(id, number, name) packages[#id] = name;
#include "daemon_catalogue.inc"
#undef VOREX_PACKAGE
    std::map<std::string, Known> daemons;
#define VOREX_DAEMON(id, number, tag, package, area) daemons[tag] = {number, packages[#package]};
#include "daemon_catalogue.inc"
#undef VOREX_DAEMON
    return daemons;
}

void use_sample_tree() { path_set_kestova_prefix(VOREX_SOURCE_DIR "/examples/sysroot"); }

}  // namespace

TEST(SampleTree, EveryDaemonIsInTheCatalogue) {
    const auto known = catalogue();
    // Each model loads its own table; together they cover every entry of the tree.
    for (uint32_t model : {10u, 2u, 40u, 62u, 81u, 1u}) {
        SCOPED_TRACE(model);
        in_child([&] {
            product_info_set_model(model);
            use_sample_tree();
            ASSERT_GT(daemon_control_max(), 30);
            for (int32_t i = 0; i < dct_count; ++i) {
                const dct_t *d = dct_table[i];
                SCOPED_TRACE(dct_tag(d));
                ASSERT_NE(dct_package(d), nullptr) << "every sample daemon names its package";
                EXPECT_NE(ext_pkg_id_from_str(dct_package(d)), 0);
                if (std::string(dct_tag(d)) == "none") {
                    EXPECT_EQ(i, 0);
                    EXPECT_EQ(dct_ext_id(d), 0);
                    continue;
                }
                auto it = known.find(dct_tag(d));
                ASSERT_NE(it, known.end()) << "not in the catalogue";
                EXPECT_EQ(dct_ext_id(d), it->second.number);
                EXPECT_EQ(dct_package(d), it->second.package);
            }
            for (int32_t i = 0; i < dct_unsupported_count; ++i)
                EXPECT_TRUE(known.count(dct_unsupported_daemons[i])) << dct_unsupported_daemons[i];
        });
    }
}

TEST(SampleTree, ReservedDaemonsAtTheirSlots) {
    in_child([] {
        use_sample_tree();
        const char *constants[] = {"DAE_NONE", "DAE_CMDD", "DAE_CFGMD", "DAE_CHSD", "DAE_IFCD",
                                   "DAE_RTMD", "DAE_EVTD", "DAE_ALMD",  "DAE_ACSD"};
        ASSERT_GT(daemon_control_max(), 9);
        for (int32_t i = 0; i < 9; ++i) {
            SCOPED_TRACE(constants[i]);
            ASSERT_NE(dct_table[i]->dc_constant, nullptr);
            EXPECT_STREQ(dct_table[i]->dc_constant, constants[i]);
        }
        for (int32_t i = 0; i < dct_count; ++i) EXPECT_EQ(dct_index(dct_table[i]), i);
        EXPECT_STREQ(dct_tag(daemon_control_find_number(1)), "cmdd");
    });
}

TEST(SampleTree, OnTheDefaultProduct) {
    in_child([] {
        use_sample_tree();
        const dct_t *cmdd = daemon_control_find("command-server");
        ASSERT_NE(cmdd, nullptr);
        EXPECT_STREQ(dct_binary(cmdd), "/usr/sbin/cmdd") << "the file's default binary path";
        EXPECT_STREQ(dct_package(cmdd), "vorex-mgmt");
        const dct_t *evtd = daemon_control_find("evtd");
        ASSERT_NE(evtd, nullptr);
        EXPECT_STREQ(dct_alias(evtd), "evt-process");
        EXPECT_STREQ(dct_binary(evtd), "/opt/sbin/evtd");
        const dct_t *chsd = daemon_control_find("chsd");
        ASSERT_NE(chsd, nullptr);
        char *buf = nullptr;
        size_t len = 0;
        FILE *out = open_memstream(&buf, &len);
        dct_print_init_passthru(chsd, out, "");
        std::fclose(out);
        EXPECT_EQ(std::string(buf, len), "line-card-slots 4;\n") << "the vx480 group alone";
        std::free(buf);
        EXPECT_EQ(daemon_control_find("wlcd"), nullptr);
        bool wlcd_refused = false;
        for (int32_t i = 0; i < dct_unsupported_count; ++i)
            wlcd_refused |= std::string(dct_unsupported_daemons[i]) == "wlcd";
        EXPECT_TRUE(wlcd_refused);
    });
}
