// Product lists, the support test and the optional marking on lab models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon_tree.h"
#include "vorex/platform/product.h"

using namespace vorex::test;

namespace {

using Tags = std::vector<std::string>;

// Products at the interesting model numbers, and one past the bitmap.
// clang-format off
const product_info_t kProducts[] = {
    {0,   "p0",   "zero"},
    {1,   "p1",   "one"},
    {2,   "p2",   "two"},
    {10,  "p10",  "ten"},
    {178, "p178", "lab-neighbour"},
    {179, "p179", "lab"},
    {266, "p266", "last-default"},
    {267, "p267", "past-default"},
    {271, "p271", "last-bit"},
    {272, "p272", "past-bitmap"},
    {1000, "p1000", "far"},
};
// clang-format on

bool bit(const uint8_t *bm, int n) { return bm[n / 8] & (1u << (n % 8)); }

}  // namespace

TEST(Products, OptionalOnLabModelsOnly) {
    struct Case {
        uint32_t model;
        bool optional;
    };
    const Case cases[] = {{0, true}, {1, true}, {179, true}, {2, false}, {178, false}, {10, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        in_child([&] {
            product_info_set_table(kProducts, std::size(kProducts));
            product_info_set_model(c.model);
            TempTree tree;
            load_one_file(tree, named("listedd", "<product>p0 p1 p2 p10 p178 p179</product>") +
                                    named("alld"));
            ASSERT_EQ(loaded_tags(), (Tags{"listedd", "alld"}));
            EXPECT_EQ(dct_is_optional(dct_table[0]), c.optional ? 1 : 0);
            EXPECT_EQ(dct_is_optional(dct_table[1]), 0)
                << "an entry without products is never marked";
        });
    }
}

TEST(Products, ListSyntaxAndAddingUp) {
    in_child([] {
        product_info_set_table(kProducts, std::size(kProducts));
        TempTree tree;
        load_one_file(tree, named("ad",
                                  "<product> p0,p1 ,, p2\tp10 </product><product>lab "
                                  "p10</product><product>nosuch</product>") +
                                named("bd", "<product>p1000 p272 p271 p10</product>") +
                                named("cd", "<product>p10</product><product/>"));
        ASSERT_EQ(loaded_tags(), (Tags{"ad", "bd", "cd"}));
        const uint8_t *a = dct_product_mask(dct_table[0]);
        // The tab is no separator: "p2\tp10" is one token, cut at its ends only.
        for (int n = 0; n < 272; ++n)
            EXPECT_EQ(bit(a, n), n == 0 || n == 1 || n == 10 || n == 179) << n;
        const uint8_t *b = dct_product_mask(dct_table[1]);
        for (int n = 0; n < 272; ++n) EXPECT_EQ(bit(b, n), n == 10 || n == 271) << n;
        const uint8_t *c = dct_product_mask(dct_table[2]);
        for (int n = 0; n < 272; ++n) EXPECT_EQ(bit(c, n), n == 10) << n;
    });
}

TEST(Products, DescriptionsNameProductsToo) {
    in_child([] {
        TempTree tree;
        product_info_set_model(179);
        const dct_t *d = load_one_file(tree, named("labd", "<product>vx-lab</product>"));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(dct_is_optional(d), 1);
    });
}

TEST(Products, RefusedWhenTheModelIsNotListed) {
    in_child([] {
        product_info_set_table(kProducts, std::size(kProducts));
        TempTree tree;
        load_one_file(
            tree, named("ad", "<product>p2</product>") + named("bd", "<product>nosuch</product>") +
                      named("cd", "<product>p10</product>") + named("dd", "<product></product>"));
        EXPECT_EQ(loaded_tags(), (Tags{"cd", "dd"})) << "an empty product element names no list";
        EXPECT_EQ(unsupported_tags(), (Tags{"ad", "bd"}));
    });
}

TEST(Products, DefaultBitmapEndsAt266) {
    struct Case {
        uint32_t model;
        Tags admitted, refused;
    };
    // Models past the bitmap are held by no bitmap, and nothing outside it is read.
    // clang-format off
    const Case cases[] = {
        {0,    {"ad"}, {"bd"}},
        {266,  {"ad"}, {"bd"}},
        {267,  {},     {"ad", "bd"}},
        {271,  {"bd"}, {"ad"}},
        {272,  {},     {"ad", "bd"}},
        {1000, {},     {"ad", "bd"}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        in_child([&] {
            product_info_set_table(kProducts, std::size(kProducts));
            product_info_set_model(c.model);
            TempTree tree;
            load_one_file(tree, named("ad") + named("bd", "<product>p271 p272 p1000</product>"));
            EXPECT_EQ(loaded_tags(), c.admitted);
            EXPECT_EQ(unsupported_tags(), c.refused);
        });
    }
}

TEST(Products, SupportIsTheBitsOwnValue) {
    uint8_t bm[DCT_PRODUCT_BITMAP_SIZE] = {};
    bm[1] = 0x04;
    bm[33] = 0x80;
    dct_t d = {};
    d.dc_products = bm;
    struct Case {
        uint32_t model;
        int32_t result;
    };
    const Case cases[] = {{10, 4},  {11, 0},  {2, 0},      {271, 128},
                          {270, 0}, {272, 0}, {100000, 0}, {0xFFFFFFFFu, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        product_info_set_model(c.model);
        EXPECT_EQ(dct_has_product_support(&d), c.result);
    }
    d.dc_products = nullptr;
    product_info_set_model(10);
    EXPECT_EQ(dct_has_product_support(&d), 0) << "a record without a bitmap holds for nothing";
}
