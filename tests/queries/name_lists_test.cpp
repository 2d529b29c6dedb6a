// The plain tag list and the sorted list of constant names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "queries/records.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

// Cases name only the fields they set; the rest start at zero on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using vorex::test::HandTable;

namespace {

// Checks two ways of listing selected daemons: tags in index order written to a fixed buffer, and
// upper-case names with a DAE_ prefix, sorted by byte, sent to an sbuf or to standard output. The
// tests fill the global dct_table through HandTable, or by hand behind an empty one, pick slots
// with a bitmap from select and compare the whole text. The HandTable must outlive the calls,
// since its destructor frees the records and sets the count back to 0.
struct BitmapFree {
    void operator()(bitmap_t *bm) const { bitmap_free(bm); }
};
using Selection = std::unique_ptr<bitmap_t, BitmapFree>;

// The result of bitmap_set is not looked at, so a caller may pass a bit that does not fit in nbits
// and then check that it is not listed.
Selection select(std::initializer_list<int32_t> bits, uint32_t nbits = DCT_TABLE_SIZE) {
    Selection sel(bitmap_alloc(nbits));
    for (int32_t b : bits) bitmap_set(sel.get(), b);
    return sel;
}

// What the constant-name list holds after an append to an empty buffer.
std::string constant_names(const bitmap_t *sel) {
    char storage[256];
    sbuf_t *sb = nullptr;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // returns a string.
    EXPECT_EQ(sbuf_init_buf(&sb, storage, sizeof storage), 0);
    daemon_control_store_names_to_sbuf(sel, sb);
    // The text is copied before the cleanup, since sbuf_str points into memory that does not
    // outlive this function.
    std::string text = sbuf_str(sb);
    // A short list lies in the caller's storage itself, from its first byte.
    if (text.size() < 128) {
        EXPECT_STREQ(storage, text.c_str());
    }
    sbuf_cleanup(&sb);
    return text;
}

}  // namespace

TEST(PlainNames, CutToTheBuffer) {
    // Slot 1 stays unselected, so "cd" must not show up at any size.
    HandTable table({{.tag = "ab"}, {.tag = "cd"}, {.tag = "ef"}});
    auto sel = select({0, 2});
    struct Case {
        size_t size;
        const char *text;
    };
    // clang-format off
    const Case cases[] = {
        {1,   ""},
        {2,   "a"},
        {3,   "ab"},
        {4,   "ab "},
        {5,   "ab e"},
        {6,   "ab ef"},     // the second blank is cut
        {7,   "ab ef "},
        {32,  "ab ef "},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        // The largest size tried is 32, which leaves at least 8 guard bytes behind it.
        char buf[40];
        std::memset(buf, 'Z', sizeof buf);
        daemon_control_names(sel.get(), buf, c.size);
        // The size counts the closing NUL. The full list "ab ef " has 6 characters and first fits
        // at size 7; size 5 leaves room for 4, "ab e", so a tag may be cut in the middle.
        EXPECT_STREQ(buf, c.text);
        // Every byte of the given size is cleared first; nothing past it is touched.
        for (size_t i = std::strlen(c.text); i < c.size; ++i) EXPECT_EQ(buf[i], '\0') << i;
        for (size_t i = c.size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 'Z') << i;
    }
}

TEST(PlainNames, IndexOrderAndOnlySelectedSlotsBelowTheCount) {
    HandTable table({{.tag = "zeta"}, {.tag = "alpha"}, {.tag = nullptr}, {.tag = "mid"}});
    char buf[64];
    // Slot 2 has no tag, bit 4 equals the count and bit 200 lies far past it, so only slots 0, 1
    // and 3 give text.
    auto all = select({0, 1, 2, 3, 4, 200});
    daemon_control_names(all.get(), buf, sizeof buf);
    EXPECT_STREQ(buf, "zeta alpha mid ");  // a record without a tag lists nothing

    auto none = select({});
    // Old text goes in first, so that an empty list has to be written and cannot pass by leaving
    // the buffer alone.
    std::strcpy(buf, "old");
    daemon_control_names(none.get(), buf, sizeof buf);
    EXPECT_STREQ(buf, "");

    std::strcpy(buf, "old");
    daemon_control_names(nullptr, buf, sizeof buf);
    EXPECT_STREQ(buf, "");

    auto small = select({0, 1, 3}, 2);  // bit 3 lies outside a 2-bit map
    daemon_control_names(small.get(), buf, sizeof buf);
    EXPECT_STREQ(buf, "zeta alpha ");
}

TEST(PlainNames, NullBufferOrZeroSizeDoesNothing) {
    vorex::test::in_child([] {
        vorex::test::TempTree root;
        path_set_kestova_prefix(root.root().c_str());
        auto sel = select({0});
        char buf[4] = {'x', 'y', 'z', '\0'};
        // With size 0 not even a closing NUL may be written, so all of "xyz" survives.
        daemon_control_names(sel.get(), buf, 0);
        EXPECT_STREQ(buf, "xyz");
        daemon_control_names(sel.get(), nullptr, 10);
        // No HandTable is set up here, so a count of 0 shows that neither call brought records
        // into the table.
        EXPECT_EQ(dct_count, 0);
    });
}

TEST(ConstantNames, SortedUpperCaseEachFollowedByABlank) {
    HandTable table({{.tag = "x-y"}, {.tag = "xa"}, {.tag = "b"}, {.tag = "routed"}});
    struct Case {
        std::vector<int32_t> bits;
        const char *text;
    };
    const Case cases[] = {
        {{0, 1, 2}, "DAE_B DAE_X-Y DAE_XA "},  // the hyphen sorts before letters
        {{0, 1, 2, 3}, "DAE_B DAE_ROUTED DAE_X-Y DAE_XA "},
        {{1}, "DAE_XA "},
        {{}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // select takes only a braced list, so the bits held in a vector are set one by one on an
        // empty map.
        auto sel = select({});
        for (int32_t b : c.bits) bitmap_set(sel.get(), b);
        EXPECT_EQ(constant_names(sel.get()), c.text);
    }
}

TEST(ConstantNames, AppendsAfterWhatTheBufferHolds) {
    HandTable table({{.tag = "b"}, {.tag = "a"}});
    char storage[16];
    sbuf_t *sb = nullptr;
    ASSERT_EQ(sbuf_init_buf(&sb, storage, sizeof storage), 0);
    sbuf_append(sb, "list: ");
    auto none = select({});
    daemon_control_store_names_to_sbuf(none.get(), sb);
    EXPECT_STREQ(sbuf_str(sb), "list: ");
    auto both = select({0, 1});
    // "list: " takes 7 bytes with its NUL and the result takes 19, so the text must move out of
    // storage and keep its start. It is read through sbuf_str for that reason.
    daemon_control_store_names_to_sbuf(both.get(), sb);  // grows past its 16 bytes
    EXPECT_STREQ(sbuf_str(sb), "list: DAE_A DAE_B ");
    sbuf_cleanup(&sb);
    daemon_control_store_names_to_sbuf(both.get(), nullptr);  // no buffer: nothing to do
}

TEST(ConstantNames, LongTagsAreCutAndStillSorted) {
    // Enough long tags that their names outgrow what one call keeps copied.
    std::vector<std::string> tags;
    for (int i = 0; i < 40; ++i) {
        // Each tag has at least 1200 equal letters before its number, so the cut removes the
        // number. The letters repeat after 26 tags: tags 0 and 26 both become DAE_ and 1019 A's,
        // and both must be listed.
        tags.push_back(std::string(1200 + (i * 37) % 300, char('a' + (i * 7) % 26)) +
                       std::to_string(i));
    }
    tags.push_back("short");
    tags.push_back(std::string(1019, 'q') + "-tail");  // cut right after the q's
    HandTable table({});
    for (size_t i = 0; i < tags.size(); ++i) {
        dct_table[i] = vorex::test::make_record({.tag = tags[i].c_str()});
        // Only the HandTable constructor numbers its records, so rows put in by hand need their
        // index set here.
        dct_table[i]->dc_index = int32_t(i);
    }
    // The HandTable destructor frees just the slots below the count, so the count must cover every
    // record put in.
    dct_count = int32_t(tags.size());

    std::vector<std::string> want;
    for (const std::string &t : tags) {
        // The limit of 1023 characters includes the 4 of the prefix, which leaves 1019 for the
        // tag.
        std::string name = ("DAE_" + t).substr(0, 1023);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return char(std::toupper(ch)); });
        want.push_back(name);
    }
    // Names that are equal after the cut read the same in either order, so the expected text does
    // not depend on how ties are sorted.
    std::sort(want.begin(), want.end());
    std::string expected;
    for (const std::string &n : want) expected += n + " ";

    auto sel = select({});
    for (size_t i = 0; i < tags.size(); ++i) bitmap_set(sel.get(), int32_t(i));
    EXPECT_EQ(constant_names(sel.get()), expected);
}

TEST(ConstantNames, FullTableOfLongNames) {
    HandTable table({});
    const std::string base(1500, 'm');
    for (int32_t i = 0; i < DCT_MAX_DAEMONS; ++i) {
        const std::string tag = std::to_string(1000 - i) + base;  // descending by index
        // make_record copies the tag, so the string may go away at the end of each pass.
        dct_table[i] = vorex::test::make_record({.tag = tag.c_str()});
        dct_table[i]->dc_index = i;
    }
    dct_count = DCT_MAX_DAEMONS;
    auto sel = select({});
    for (int32_t i = 0; i < DCT_MAX_DAEMONS; ++i) bitmap_set(sel.get(), i);
    const std::string text = constant_names(sel.get());
    // Each name is cut to 1023 characters and followed by one blank, which makes 1024 bytes per
    // record.
    ASSERT_EQ(text.size(), size_t(DCT_MAX_DAEMONS) * 1024);
    // Byte order, not number order: "1000" < "746" < ... < "999".
    EXPECT_EQ(text.substr(0, 9), "DAE_1000M");
    // The last name starts 1024 bytes before the end, counting its blank.
    EXPECT_EQ(text.substr(text.size() - 1024, 8), "DAE_999M");
}

TEST(PrintNames, WritesTheSortedListWithoutLineEnd) {
    HandTable table({{.tag = "x-y"}, {.tag = "xa"}, {.tag = "b"}});
    auto sel = select({0, 1, 2});
    EXPECT_EQ(vorex::test::capture_stdout([&] { daemon_control_print_names(sel.get()); }),
              "DAE_B DAE_X-Y DAE_XA ");
    auto none = select({});
    EXPECT_EQ(vorex::test::capture_stdout([&] { daemon_control_print_names(none.get()); }), "");
}

TEST(PrintNames, MoreThanItsOwnStorageHolds) {
    HandTable table({});
    std::string expected;
    for (int32_t i = 0; i < 60; ++i) {
        char tag[16];
        // Two digits with a leading zero make byte order equal index order, so the expected text
        // needs no sorting.
        std::snprintf(tag, sizeof tag, "daemon%02d", i);
        dct_table[i] = vorex::test::make_record({.tag = tag});
        dct_table[i]->dc_index = i;
        std::string name = tag;
        for (char &ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        expected += "DAE_" + name + " ";
    }
    dct_count = 60;
    auto sel = select({});
    for (int32_t i = 0; i < 60; ++i) bitmap_set(sel.get(), i);
    // Each entry such as "DAE_DAEMON00 " has 13 bytes, so 60 of them make 780.
    EXPECT_EQ(vorex::test::capture_stdout([&] { daemon_control_print_names(sel.get()); }),
              expected);
}
