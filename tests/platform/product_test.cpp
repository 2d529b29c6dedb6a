// The product stand-in: model control and lookups in the built-in or a set table.
#include "vorex/platform/product.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

// Checks the product model and the product table lookups through their public calls alone. A test
// may swap the table with product_info_set_table, and TearDown puts the built-in rows back, so no
// later test meets its rows. The model is not part of that reset: the test that changes it keeps
// the first value and sets it again itself. Rows are compared by address, so a lookup has to
// return the very row the table holds, not an equal one.
class Products : public ::testing::Test {
  protected:
    void TearDown() override { product_info_set_table(nullptr, 0); }
};

TEST_F(Products, ModelIsSettableAndStable) {
    uint32_t first = product_model_or_base_model();
    EXPECT_EQ(product_model_or_base_model(), first) << "two calls of one test agree";
    // Zero is a model like the others, so a set value of 0 has to read back as 0 and not as
    // "nothing set".
    for (uint32_t model : {0u, 1u, 2u, 178u, 179u, 266u, 271u}) {
        product_info_set_model(model);
        EXPECT_EQ(product_model_or_base_model(), model);
        EXPECT_EQ(product_model_or_base_model(), model);
    }
    product_info_set_model(first);
}

TEST_F(Products, BuiltInTableIsSoundAndFindsEveryRowByNameAndDescription) {
    std::set<uint16_t> ids;
    std::set<std::string> texts;
    size_t n = 0;
    // No row count is at hand: the null row ends the walk and leaves n at the number of rows.
    for (const product_info_t *row; (row = product_info_at(n)) != nullptr; ++n) {
        SCOPED_TRACE(row->name);
        EXPECT_LT(row->id, 272) << "ids index a 272-bit product bitmap";
        EXPECT_TRUE(ids.insert(row->id).second) << "ids are unique";
        ASSERT_NE(row->name, nullptr);
        ASSERT_NE(row->desc, nullptr);
        // Names and descriptions share one set, so a name equal to another row's description fails
        // too. With such a pair, one text could mean two rows.
        EXPECT_TRUE(texts.insert(row->name).second) << "names and descriptions are unique";
        EXPECT_TRUE(texts.insert(row->desc).second);
        EXPECT_EQ(product_info_by_name_or_desc(row->name), row);
        EXPECT_EQ(product_info_by_name_or_desc(row->desc), row);
    }
    EXPECT_GT(n, 10u);
    EXPECT_EQ(product_info_at(n), nullptr);
    // The lab and virtual platforms that make listed daemons optional.
    for (uint16_t id : {0, 1, 179}) EXPECT_EQ(ids.count(id), 1u) << id;
}

TEST_F(Products, LookupIsExact) {
    const product_info_t *vx480 = product_info_by_name_or_desc("vx480");
    ASSERT_NE(vx480, nullptr);
    EXPECT_EQ(vx480->id, 10);
    EXPECT_EQ(product_info_by_name_or_desc("VX480 aggregation router"), vx480);
    for (const char *miss :
         {"VX480", "vx48", "vx4800", " vx480", "vx480 ", "", "VX480 aggregation"}) {
        SCOPED_TRACE(miss);
        EXPECT_EQ(product_info_by_name_or_desc(miss), nullptr);
    }
    EXPECT_EQ(product_info_by_name_or_desc(nullptr), nullptr);
}

TEST_F(Products, SetTableCopiesRowsAndRestores) {
    std::string name = "lab-a";
    std::string desc = "Lab box A";
    // The second row has no description, so a search that goes past the first row meets a null
    // text and has to step over it.
    product_info_t rows[] = {{7, name.c_str(), desc.c_str()}, {250, "lab-b", nullptr}};
    product_info_set_table(rows, 2);
    name.assign(name.size(), '#');  // the table holds copies
    desc.assign(desc.size(), '#');
    const product_info_t *a = product_info_by_name_or_desc("lab-a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id, 7);
    EXPECT_EQ(product_info_by_name_or_desc("Lab box A"), a);
    ASSERT_NE(product_info_by_name_or_desc("lab-b"), nullptr);
    EXPECT_EQ(product_info_by_name_or_desc("lab-b")->id, 250);
    EXPECT_EQ(product_info_by_name_or_desc("vx480"), nullptr) << "the built-in rows are gone";
    EXPECT_EQ(product_info_at(2), nullptr);

    // A count of 0 leads back to the built-in table even with a valid pointer. The one-row table
    // set afterwards gives the null pointer call something to undo.
    product_info_set_table(rows, 0);
    EXPECT_EQ(product_info_by_name_or_desc("lab-a"), nullptr);
    ASSERT_NE(product_info_by_name_or_desc("vx480"), nullptr);

    product_info_set_table(rows, 1);
    product_info_set_table(nullptr, 5);  // no rows: the built-in table again
    EXPECT_EQ(product_info_by_name_or_desc("lab-a"), nullptr);
    EXPECT_NE(product_info_by_name_or_desc("vx480"), nullptr);
}

}  // namespace
