// Bit maps: set, clear and test inside the map; everything outside is ignored.
#include "vorex/platform/bits.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <set>

namespace {

// Frees the map at the end of the scope, also when a failed ASSERT leaves the test early.
struct MapDeleter {
    void operator()(bitmap_t *bm) const { bitmap_free(bm); }
};
using Map = std::unique_ptr<bitmap_t, MapDeleter>;

TEST(Bitmap, SetClearAndTestEveryBitOfMapsOfManySizes) {
    // The sizes sit on and beside multiples of eight, such as 7, 8, 9 and 255, 256, 257, where
    // rounding to bytes goes wrong first.
    for (uint32_t nbits : {1u, 7u, 8u, 9u, 64u, 255u, 256u, 257u, 1000u}) {
        SCOPED_TRACE(nbits);
        Map bm(bitmap_alloc(nbits));
        ASSERT_NE(bm, nullptr);
        for (uint32_t i = 0; i < nbits; ++i) ASSERT_FALSE(bitmap_is_set(bm.get(), int32_t(i)));
        std::set<int32_t> on;
        for (uint32_t i = 0; i < nbits; i += 3) {
            bitmap_set(bm.get(), int32_t(i));
            on.insert(int32_t(i));
        }
        // The last bit is set on its own because steps of three can miss it: 8 bits give 0, 3, 6
        // and then 7. For 7 bits it is 6 again, which the set absorbs.
        bitmap_set(bm.get(), int32_t(nbits - 1));
        on.insert(int32_t(nbits - 1));
        for (uint32_t i = 0; i < nbits; ++i)
            ASSERT_EQ(bitmap_is_set(bm.get(), int32_t(i)) != 0, on.count(int32_t(i)) == 1) << i;
        for (int32_t i : on) bitmap_clear(bm.get(), i);
        for (uint32_t i = 0; i < nbits; ++i) ASSERT_FALSE(bitmap_is_set(bm.get(), int32_t(i))) << i;
    }
}

TEST(Bitmap, NeighbouringBitsStayApart) {
    Map bm(bitmap_alloc(24));
    ASSERT_NE(bm, nullptr);
    // With eight bits to a byte, 7 ends one byte and 8 starts the next.
    bitmap_set(bm.get(), 7);
    bitmap_set(bm.get(), 8);
    bitmap_clear(bm.get(), 7);
    EXPECT_FALSE(bitmap_is_set(bm.get(), 7));
    EXPECT_TRUE(bitmap_is_set(bm.get(), 8));
    bitmap_set(bm.get(), 8);  // setting twice keeps it set
    EXPECT_TRUE(bitmap_is_set(bm.get(), 8));
    bitmap_clear(bm.get(), 9);  // clearing a clear bit is harmless
    EXPECT_TRUE(bitmap_is_set(bm.get(), 8));
}

TEST(Bitmap, BitsOutsideTheMapAreIgnored) {
    Map bm(bitmap_alloc(10));
    ASSERT_NE(bm, nullptr);
    // Ten bits need two bytes, so 10 and 11 lie inside the storage but outside the map: the limit
    // is the bit count, not the bytes. The negative values must not wrap round to a valid index.
    for (int32_t bit : {10, 11, 16, 255, 256, 100000, INT32_MAX, -1, -8, INT32_MIN}) {
        SCOPED_TRACE(bit);
        bitmap_set(bm.get(), bit);
        EXPECT_EQ(bitmap_is_set(bm.get(), bit), 0);
        bitmap_clear(bm.get(), bit);
    }
    for (int32_t i = 0; i < 10; ++i) EXPECT_FALSE(bitmap_is_set(bm.get(), i)) << i;
}

TEST(Bitmap, EmptyAndNullMaps) {
    // A map of no bits is still a real object, distinct from null, that has to be freed.
    Map empty(bitmap_alloc(0));
    ASSERT_NE(empty, nullptr);
    bitmap_set(empty.get(), 0);
    EXPECT_EQ(bitmap_is_set(empty.get(), 0), 0);
    EXPECT_EQ(bitmap_is_set(nullptr, 0), 0);
    bitmap_set(nullptr, 0);
    bitmap_clear(nullptr, 0);
    bitmap_free(nullptr);
}

}  // namespace
