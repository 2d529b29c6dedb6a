// Accessors on records built by hand: each reads its own field, and each flag
// accessor its own bit.
#include <gtest/gtest.h>

#include <string>

#include "vorex/daemon_control.h"

namespace {

struct FlagRow {
    const char *element;
    uint32_t bit;
    int32_t (*accessor)(const dct_t *);
};

constexpr FlagRow kFlags[] = {
#define VOREX_FLAG(element, bit, accessor) {element, bit, accessor},
#include "daemon_flags.inc"
#undef VOREX_FLAG
};

struct TextRow {
    const char *name;
    const char *(*accessor)(const dct_t *);
    char *dct_t::*field;
};

const TextRow kTexts[] = {
#define VOREX_TEXT_ACCESSOR(name, field) {#name, name, &dct_t::field},
#include "record_text_fields.inc"
#undef VOREX_TEXT_ACCESSOR
};

}  // namespace

TEST(Accessors, EachTextAccessorReadsItsField) {
    for (const TextRow &row : kTexts) {
        SCOPED_TRACE(row.name);
        dct_t d = {};
        EXPECT_EQ(row.accessor(&d), nullptr) << "a field the definition left out reads as null";
        char mine[] = "mine";
        d.*row.field = mine;
        EXPECT_EQ(row.accessor(&d), mine);
        // Every other text field is set and must not be the one read.
        dct_t others = {};
        char other[] = "other";
        for (const TextRow &o : kTexts) others.*o.field = other;
        others.*row.field = mine;
        EXPECT_EQ(row.accessor(&others), mine);
    }
}

TEST(Accessors, NameAndHelpAreTheDescription) {
    dct_t d = {};
    char text[] = "Routing manager";
    d.dc_description = text;
    EXPECT_EQ(dct_name(&d), text);
    EXPECT_EQ(dct_help(&d), text);
}

TEST(Accessors, NumbersAndProductMask) {
    dct_t d = {};
    uint8_t products[DCT_PRODUCT_BITMAP_SIZE] = {};
    d.dc_index = 7;
    d.dc_ext_id = 42;
    d.dc_pid = -1;
    d.dc_tnp_port = 9;
    d.dc_products = products;
    EXPECT_EQ(dct_index(&d), 7);
    EXPECT_EQ(dct_ext_id(&d), 42);
    EXPECT_EQ(dct_pid(&d), -1);
    EXPECT_EQ(dct_is_fixed_pid(&d), 1) << "a negative pid is a fixed one";
    EXPECT_EQ(dct_tnpport(&d), 9);
    EXPECT_EQ(dct_product_mask(&d), products);
    d.dc_pid = 0;
    EXPECT_EQ(dct_is_fixed_pid(&d), 0);
    d.dc_pid = 1;
    EXPECT_EQ(dct_is_fixed_pid(&d), 1);
    EXPECT_EQ(dct_index(nullptr), 0);
}

TEST(Accessors, EachFlagAccessorReadsExactlyItsBit) {
    ASSERT_EQ(std::size(kFlags), 30u);
    uint32_t all = 0;
    for (const FlagRow &flag : kFlags) {
        SCOPED_TRACE(flag.element);
        EXPECT_EQ(all & flag.bit, 0u) << "bits are distinct";
        all |= flag.bit;
        dct_t d = {};
        d.dc_flags = flag.bit;
        for (const FlagRow &other : kFlags)
            EXPECT_EQ(other.accessor(&d), other.bit == flag.bit ? 1 : 0) << other.element;
        d.dc_flags = ~flag.bit;
        EXPECT_EQ(flag.accessor(&d), 0) << "every other bit set, this one clear";
    }
    EXPECT_EQ(all, 0x7FFFFFF7u) << "bit 0x8 and the top bit have no element";
}

TEST(Accessors, ModeAndRolePresence) {
    struct Case {
        uint32_t flags;
        int32_t mode, role;
    };
    // clang-format off
    const Case cases[] = {
        {0,                                                 0, 0},
        {DCT_F_MODE_CHASSIS_FPC,                            1, 0},
        {DCT_F_MODE_PROTOCOL_MASTER,                        1, 0},
        {DCT_F_ROLE_DRE,                                    0, 1},
        {DCT_F_ROLE_DCF_ROOT | DCT_F_ROLE_FABRIC_CHASSIS,   0, 1},
        {DCT_F_HIDE_INIT | DCT_F_NO_BOOT_OPTIMIZATION | DCT_F_NOPIDFILE | DCT_F_OPTIONAL | 0x8u | 0x80000000u, 0, 0},
        {DCT_F_MODE_MASK | DCT_F_ROLE_MASK,                 1, 1},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        dct_t d = {};
        d.dc_flags = c.flags;
        EXPECT_EQ(dct_is_mode_present(&d), c.mode);
        EXPECT_EQ(dct_is_role_present(&d), c.role);
    }
}
