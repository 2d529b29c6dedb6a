// daemon_field_map row by row: tags in order, event masks, targets and arguments.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "vorex/daemon_control.h"

namespace {

#define AT(field) uint32_t(offsetof(dct_t, field))

struct Row {
    const char *tag;
    uint32_t offset, mask;
};

// clang-format off
const Row kLeadingRows[] = {
    {"daemon-entry",            0,                               ELP_MASK_OPEN},
    {"daemon-entry",            0,                               ELP_MASK_CLOSE},
    {"daemon-table",            0,                               ELP_MASK_CLOSE},
    {"default-package",         0,                               ELP_MASK_CLOSE},
    {"default-binary-path",     0,                               ELP_MASK_CLOSE},
    {"name",                    AT(dc_tag),                      ELP_MASK_CLOSE},
    {"constant",                AT(dc_constant),                 ELP_MASK_CLOSE},
    {"ui-name",                 AT(dc_alias),                    ELP_MASK_CLOSE},
    {"exec-name",               AT(dc_exec_name),                ELP_MASK_CLOSE},
    {"description",             AT(dc_description),              ELP_MASK_CLOSE},
    {"package",                 AT(dc_package),                  ELP_MASK_CLOSE},
    {"pid",                     AT(dc_pid),                      ELP_MASK_CLOSE},
    {"pid-name",                AT(dc_pid_name),                 ELP_MASK_CLOSE},
    {"config",                  AT(dc_config),                   ELP_MASK_CLOSE},
    {"binary",                  AT(dc_binary),                   ELP_MASK_CLOSE},
    {"external-id",             AT(dc_ext_id),                   ELP_MASK_CLOSE},
    {"init-args",               AT(dc_init_args),                ELP_MASK_CLOSE},
    {"dyndb-commit",            AT(dc_dyndb_commit),             ELP_MASK_CLOSE},
    {"propagation-commit",      AT(dc_propagation_commit),       ELP_MASK_CLOSE},
    {"protocol-mastership",     AT(dc_protocol_mastership),      ELP_MASK_CLOSE},
    {"chassis-mastership",      AT(dc_chassis_mastership),       ELP_MASK_CLOSE},
    {"gres",                    AT(dc_gres),                     ELP_MASK_CLOSE},
    {"restart",                 AT(dc_restart),                  ELP_MASK_CLOSE},
    {"system-process",          AT(dc_system_process),           ELP_MASK_CLOSE},
    {"system-process-failover", AT(dc_system_process_failover),  ELP_MASK_CLOSE},
    {"product",                 AT(dc_products),                 ELP_MASK_CLOSE},
};
struct FlagRow { const char *tag; uint32_t bit; };
const FlagRow kFlagRows[] = {
    {"optional", DCT_F_OPTIONAL}, {"checkconf", DCT_F_CHECKCONF}, {"noversion", DCT_F_NOVERSION},
    {"noxml", DCT_F_NOXML}, {"foreign", DCT_F_FOREIGN}, {"nohup", DCT_F_NOHUP},
    {"nopidfile", DCT_F_NOPIDFILE}, {"dyndb-commit-ack", DCT_F_DYNDB_COMMIT_ACK},
    {"propagation-commit-ack", DCT_F_PROPAGATION_COMMIT_ACK}, {"run-if-configured", DCT_F_RUN_IF_CONFIGURED},
    {"mode-protocol-master", DCT_F_MODE_PROTOCOL_MASTER}, {"mode-protocol-backup", DCT_F_MODE_PROTOCOL_BACKUP},
    {"mode-linecard-master", DCT_F_MODE_LINECARD_MASTER}, {"mode-linecard-backup", DCT_F_MODE_LINECARD_BACKUP},
    {"mode-chassis-master", DCT_F_MODE_CHASSIS_MASTER}, {"mode-chassis-backup", DCT_F_MODE_CHASSIS_BACKUP},
    {"mode-all-master", DCT_F_MODE_ALL_MASTER}, {"mode-all-backup", DCT_F_MODE_ALL_BACKUP},
    {"mode-chassis-fpc", DCT_F_MODE_CHASSIS_FPC}, {"hide-init", DCT_F_HIDE_INIT},
    {"no-boot-optimization", DCT_F_NO_BOOT_OPTIMIZATION}, {"role-dcf-root", DCT_F_ROLE_DCF_ROOT},
    {"role-vdcf-root", DCT_F_ROLE_VDCF_ROOT}, {"role-route-reflector", DCT_F_ROLE_ROUTE_REFLECTOR},
    {"role-l3-root", DCT_F_ROLE_L3_ROOT}, {"role-l2-root", DCT_F_ROLE_L2_ROOT},
    {"role-nw-ine-re", DCT_F_ROLE_NW_INE_RE}, {"role-svr-ine-re", DCT_F_ROLE_SVR_INE_RE},
    {"role-dre", DCT_F_ROLE_DRE}, {"role-fabric-chassis", DCT_F_ROLE_FABRIC_CHASSIS},
};
const Row kTrailingRows[] = {
    {"init-passthru",           0,                               ELP_MASK_OPEN},
    {"init-passthru",           0,                               ELP_MASK_CLOSE},
    {"init-product",            AT(dc_init_passthru),            ELP_MASK_CLOSE},
    {"init-line",               AT(dc_init_passthru),            ELP_MASK_CLOSE},
    {"commit-check",            AT(dc_commit_check),             ELP_MASK_CLOSE},
};
// clang-format on

}  // namespace

TEST(DaemonFieldMap, RowsInOrder) {
    const field_map_t *row = daemon_field_map;
    for (const Row &r : kLeadingRows) {
        SCOPED_TRACE(r.tag);
        ASSERT_NE(row->tag, nullptr);
        EXPECT_STREQ(row->tag, r.tag);
        EXPECT_EQ(row->offset, r.offset);
        EXPECT_EQ(row->mask, r.mask);
        EXPECT_NE(row->handler, nullptr);
        ++row;
    }
    for (const FlagRow &r : kFlagRows) {
        SCOPED_TRACE(r.tag);
        ASSERT_NE(row->tag, nullptr);
        EXPECT_STREQ(row->tag, r.tag);
        EXPECT_EQ(row->offset, AT(dc_flags));
        EXPECT_EQ(row->mask, ELP_MASK_CLOSE);
        EXPECT_EQ(row->handler, parse_flags);
        EXPECT_EQ(row->arg, r.bit);
        ++row;
    }
    for (const Row &r : kTrailingRows) {
        SCOPED_TRACE(r.tag);
        ASSERT_NE(row->tag, nullptr);
        EXPECT_STREQ(row->tag, r.tag);
        EXPECT_EQ(row->offset, r.offset);
        EXPECT_EQ(row->mask, r.mask);
        EXPECT_NE(row->handler, nullptr);
        ++row;
    }
    EXPECT_EQ(row->tag, nullptr);
    EXPECT_EQ(row->offset, 0u);
    EXPECT_EQ(row->mask, 0u);
    EXPECT_EQ(row->handler, nullptr);
    EXPECT_EQ(row->arg, 0u);
    EXPECT_EQ(row - daemon_field_map, 61);
}

TEST(DaemonFieldMap, StockParsersAndTheirArguments) {
    const field_map_t *m = daemon_field_map;
    EXPECT_EQ(m[3].handler, parse_gstring);
    EXPECT_EQ(m[3].arg, reinterpret_cast<uintptr_t>(&dct_default_package));
    EXPECT_EQ(m[4].handler, parse_gstring);
    EXPECT_EQ(m[4].arg, reinterpret_cast<uintptr_t>(&dct_default_binary_path));
    for (int i : {5, 6, 7, 8, 9, 10, 12, 13, 14, 16, 17, 18, 19, 20, 21, 60}) {
        SCOPED_TRACE(m[i].tag);
        EXPECT_EQ(m[i].handler, parse_string);
        EXPECT_EQ(m[i].arg, 0u);
    }
    EXPECT_EQ(m[11].handler, parse_int);
    // One handler serves the three visibility rows, and one the two passthru child rows.
    EXPECT_EQ(m[22].handler, m[23].handler);
    EXPECT_EQ(m[22].handler, m[24].handler);
    EXPECT_EQ(m[58].handler, m[59].handler);
    EXPECT_NE(m[56].handler, m[57].handler);
}
