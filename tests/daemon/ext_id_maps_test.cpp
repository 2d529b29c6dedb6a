// The external identifier maps: their shape, their agreement with the
// catalogue, and both lookups.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vorex/daemon_control.h"

namespace {

struct CatalogueDaemon {
    const char *map_name;
    int32_t number;
    const char *tag;
};
struct CataloguePackage {
    const char *map_name;
    int32_t number;
    const char *name;
};

const CatalogueDaemon kDaemons[] = {
#define VOREX_DAEMON(id, number, tag, package, area) {"EXT_DAE_" #id, number, tag},
#include "daemon_catalogue.inc"
#undef VOREX_DAEMON
};
const CataloguePackage kPackages[] = {
#define VOREX_PACKAGE(id, number, name) {"EXT_PKG_" #id, number, name},
#include "daemon_catalogue.inc"
#undef VOREX_PACKAGE
};

size_t rows_of(const ext_id_map_t *map) {
    size_t n = 0;
    while (map[n].name) ++n;
    return n;
}

}  // namespace

TEST(ExtIdMaps, DaemonMapShape) {
    ASSERT_EQ(rows_of(vorex_ext_id_map), 165u);
    EXPECT_STREQ(vorex_ext_id_map[0].name, "EXT_DAE_NONE");
    EXPECT_EQ(vorex_ext_id_map[0].id, 0);
    std::set<int32_t> numbers;
    std::set<std::string> names;
    for (size_t i = 0; i < 165; ++i) {
        const ext_id_map_t &row = vorex_ext_id_map[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::string(row.name).rfind("EXT_DAE_", 0), 0u);
        EXPECT_GE(row.id, 0);
        EXPECT_LE(row.id, 166);
        EXPECT_TRUE(numbers.insert(row.id).second) << "number used twice";
        EXPECT_TRUE(names.insert(row.name).second) << "name used twice";
        EXPECT_EQ(std::string(row.name).find_first_of("abcdefghijklmnopqrstuvwxyz-"),
                  std::string::npos);
    }
    EXPECT_EQ(vorex_ext_id_map[165].id, 0);
}

TEST(ExtIdMaps, PackageMapShape) {
    ASSERT_EQ(rows_of(vorex_ext_pkg_id_map), 36u);
    EXPECT_STREQ(vorex_ext_pkg_id_map[0].name, "EXT_DAE_NONE");
    EXPECT_EQ(vorex_ext_pkg_id_map[0].id, 0);
    std::set<int32_t> numbers;
    for (size_t i = 1; i < 36; ++i) {
        SCOPED_TRACE(vorex_ext_pkg_id_map[i].name);
        EXPECT_EQ(std::string(vorex_ext_pkg_id_map[i].name).rfind("EXT_PKG_", 0), 0u);
        EXPECT_NE(vorex_ext_pkg_id_map[i].id, 0);
        EXPECT_TRUE(numbers.insert(vorex_ext_pkg_id_map[i].id).second);
    }
}

TEST(ExtIdMaps, MapsAreTheCatalogue) {
    ASSERT_EQ(std::size(kDaemons) + 1, rows_of(vorex_ext_id_map));
    ASSERT_EQ(std::size(kPackages) + 1, rows_of(vorex_ext_pkg_id_map));
    bool cmdd = false;
    for (size_t i = 0; i < std::size(kDaemons); ++i) {
        SCOPED_TRACE(kDaemons[i].tag);
        EXPECT_STREQ(vorex_ext_id_map[i + 1].name, kDaemons[i].map_name);
        EXPECT_EQ(vorex_ext_id_map[i + 1].id, kDaemons[i].number);
        cmdd = cmdd || std::string(kDaemons[i].tag) == "cmdd";
    }
    EXPECT_TRUE(cmdd);
    for (const CataloguePackage &p : kPackages) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(ext_pkg_id_from_str(p.name), p.number) << "the bare package name finds its row";
    }
}

TEST(ExtIdMaps, DaemonLookupIsExact) {
    struct Case {
        const char *name;
        int32_t id;
    };
    // clang-format off
    const Case cases[] = {
        {"EXT_DAE_CMDD",      1},
        {"EXT_DAE_FW_SYNCD",  ext_dae_id_from_str("EXT_DAE_FW_SYNCD")},
        {"EXT_DAE_NONE",      0},
        {"ext_dae_cmdd",      0},
        {"CMDD",              0},
        {"cmdd",              0},
        {"EXT_DAE_CMDD ",     0},
        {"EXT_DAE_",          0},
        {"",                  0},
        {nullptr,             0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(ext_dae_id_from_str(c.name), c.id);
    }
    EXPECT_NE(ext_dae_id_from_str("EXT_DAE_FW_SYNCD"), 0);
    EXPECT_EQ(ext_dae_id_from_str("EXT_DAE_FW-SYNCD"), 0);
}

TEST(ExtIdMaps, PackageLookupFoldsCaseAndHyphens) {
    const int32_t routing = ext_pkg_id_from_str("vorex-routing");
    ASSERT_NE(routing, 0);
    const std::string long_name(3000, 'a');
    struct Case {
        const char *name;
        int32_t id;
    };
    // clang-format off
    const Case cases[] = {
        {"VOREX_ROUTING",         routing},
        {"Vorex-Routing",         routing},
        {"vorex_routing",         routing},
        {"EXT_PKG_VOREX_ROUTING", 0},
        {"NONE",                  0},   // "EXT_PKG_NONE": the first row cannot be found
        {"EXT_DAE_NONE",          0},
        {"vorex routing",         0},
        {"",                      0},
        {long_name.c_str(),       0},
        {nullptr,                 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? std::string(c.name).substr(0, 40) : "(null)");
        EXPECT_EQ(ext_pkg_id_from_str(c.name), c.id);
    }
}
