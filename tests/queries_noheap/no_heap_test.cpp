// The constant-name list and its printed form allocate nothing on the heap.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "queries/records.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"

// Cases name only the fields they set; the rest start at zero on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#if defined(__SANITIZE_ADDRESS__)
#define VOREX_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This test sits in its own nested block because a compiler without __has_feature could not parse
// the call form in the same condition. The value 0 also drops the replacements below, as the
// sanitizer brings its own malloc.
#define VOREX_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef VOREX_COUNTS_ALLOCATIONS
#define VOREX_COUNTS_ALLOCATIONS 1
#endif

namespace {
// Opens the window in which calls are counted. The test framework and std::string allocate too, so
// it is true only around the call under test.
bool counting = false;
long allocations = 0;
}  // namespace

#if VOREX_COUNTS_ALLOCATIONS
extern "C" {
// The allocator entry points of glibc. The replacements must forward to these, since calling
// malloc from within malloc would recurse without end.
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);

// Forwards whether or not it counts, so memory still comes from glibc's heap and the ordinary
// free, which is not replaced, can release it.
void *malloc(size_t n) {
    if (counting) ++allocations;
    return __libc_malloc(n);
}
void *calloc(size_t n, size_t size) {
    if (counting) ++allocations;
    return __libc_calloc(n, size);
}
void *realloc(void *p, size_t n) {
    if (counting) ++allocations;
    return __libc_realloc(p, n);
}
}
#endif

using vorex::test::HandTable;

namespace {

// Lets unique_ptr release the bitmap on each way out, including the early return of a failed
// ASSERT.
struct BitmapFree {
    void operator()(bitmap_t *bm) const { bitmap_free(bm); }
};

class NoHeap : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without the replacements the count would stay 0: the first two tests would pass without
        // proving anything and the last would fail.
        if (!VOREX_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizers own the allocator";
    }
};

}  // namespace

TEST_F(NoHeap, ConstantNamesIntoStorageOfTheCaller) {
    HandTable table({{.tag = "routed"}, {.tag = "x-y"}, {.tag = "snmad"}, {.tag = "b"}});
    const std::string long_tag(1500, 'l');  // cut to the name buffer, still no heap
    // Fills the slot after the four of the table; the count must rise with it so that indices 0 to
    // 4 are all in use.
    dct_table[4] = vorex::test::make_record({.tag = long_tag.c_str()});
    dct_count = 5;
    std::unique_ptr<bitmap_t, BitmapFree> sel(bitmap_alloc(DCT_TABLE_SIZE));
    for (int32_t i = 0; i < 5; ++i) bitmap_set(sel.get(), i);

    char storage[4096];
    sbuf_t *sb = nullptr;
    ASSERT_EQ(sbuf_init_buf(&sb, storage, sizeof storage), 0);
    // Reset only after the setup, because the long string alone already needed the heap.
    allocations = 0;
    counting = true;
    daemon_control_store_names_to_sbuf(sel.get(), sb);
    // Closed before the checks, which may allocate themselves.
    counting = false;
    EXPECT_EQ(allocations, 0);
    // Copies the text out while the buffer still exists; the cleanup follows.
    const std::string text = sbuf_str(sb);
    sbuf_cleanup(&sb);
    // Names come out in sorted order, not table order. The 27 characters are "DAE_B ", "DAE_" and
    // 17 letters of the cut name, so the test does not fix where the cut falls.
    EXPECT_EQ(text.substr(0, 27), "DAE_B DAE_LLLLLLLLLLLLLLLLL");
    EXPECT_EQ(text.substr(text.size() - 30), " DAE_ROUTED DAE_SNMAD DAE_X-Y ");
}

// Sorting puts "X-Y" before "XA" because '-' has a lower character code than 'A'.
TEST_F(NoHeap, PrintedListStartsInTheCallsStorage) {
    HandTable table({{.tag = "x-y"}, {.tag = "xa"}, {.tag = "b"}});
    std::unique_ptr<bitmap_t, BitmapFree> sel(bitmap_alloc(DCT_TABLE_SIZE));
    for (int32_t i = 0; i < 3; ++i) bitmap_set(sel.get(), i);
    const std::string out = vorex::test::capture_stdout([&] {
        std::printf("|");  // standard output has its buffer before counting starts
        allocations = 0;
        counting = true;
        daemon_control_print_names(sel.get());
        counting = false;
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(out, "|DAE_B DAE_X-Y DAE_XA ");
}

// The control for the tests above: a count of 0 means something only if the replacements really
// see calls made inside the library.
TEST_F(NoHeap, TheCountSeesTheLibrarysAllocations) {
    allocations = 0;
    counting = true;
    const char *copy = dct_set_daemon_control_path("/opt/vx/dd");  // keeps a copy
    counting = false;
    ASSERT_NE(copy, nullptr);
    EXPECT_GT(allocations, 0);
}
