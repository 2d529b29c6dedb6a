// String buffers: they start in the creator's storage, grow on the heap, and
// never write outside what they own (ASan watches the end of the storage, guard
// bytes its front).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "vorex/platform/strutil.h"

namespace {

// Drives the string buffer through its whole life: init on caller storage, appends, reads,
// cleanup. Storage lays guard bytes around the memory it lends out, and each test that uses it
// checks them after the cleanup, so a stray write at any stage shows. Addresses are compared as
// well as texts: a short text is expected at the first byte of a storage with enough room, a long
// one outside it. The Storage object has to outlive the handle, because the text may lie inside
// it.
constexpr unsigned char kGuard = 0xa5;
constexpr size_t kGuardBytes = 32;

#if defined(__SANITIZE_ADDRESS__)
// Guard bytes at the end would belong to the same heap block, and ASan would accept an access to
// them. Without them even a one-byte read past the storage is reported, which a guard pattern
// could not show.
constexpr size_t kTailGuardBytes = 0;  // the storage ends where its heap block ends: ASan watches
#else
constexpr size_t kTailGuardBytes = kGuardBytes;
#endif

// Caller storage of a chosen size and alignment offset, between guard bytes.
class Storage {
  public:
    // A misalign above zero only moves the start of the storage; the front guard grows by as much.
    // Size 8 with misalign 5 and a tail guard gives offset 37 and a block of 77 bytes, with the
    // storage at bytes 37 to 44.
    explicit Storage(size_t size, size_t misalign = 0)
        : size_(size),
          offset_(kGuardBytes + misalign),
          total_(offset_ + size + kTailGuardBytes),
          block_(new unsigned char[total_]) {
        // The fill covers the storage too, so a buffer that counted on zeroed memory would not
        // start with an empty text.
        std::memset(block_.get(), kGuard, total_);
    }
    char *data() { return reinterpret_cast<char *>(block_.get() + offset_); }
    size_t size() const { return size_; }
    // The range is half open, so a storage of size 0 holds no pointer at all.
    bool holds(const char *p) const {
        auto *d = reinterpret_cast<const char *>(block_.get() + offset_);
        return p >= d && p < d + size_;
    }
    // Bytes of the storage itself are skipped, since the buffer may leave anything there.
    bool guards_intact() const {
        for (size_t i = 0; i < total_; ++i)
            if ((i < offset_ || i >= offset_ + size_) && block_[i] != kGuard) return false;
        return true;
    }

  private:
    // The declaration order matters: members are initialised in this order, total_ is computed
    // from offset_, and block_ is allocated with total_.
    size_t size_;
    size_t offset_;
    size_t total_;
    std::unique_ptr<unsigned char[]> block_;
};

// The copy stays valid when a later append moves the text or the cleanup releases it.
std::string str(sbuf_t *h) { return sbuf_str(h); }

TEST(Sbuf, StartsEmptyInTheCreatorsStorage) {
    Storage storage(256);
    sbuf_t *h = nullptr;
    ASSERT_EQ(sbuf_init_buf(&h, storage.data(), storage.size()), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(str(h), "");
    // The result counts the bytes of this append alone: 6 and then 8 for a text of 14.
    EXPECT_EQ(sbuf_append(h, "%s ", "DAE_B"), 6);
    EXPECT_EQ(sbuf_append(h, "%s ", "DAE_X-Y"), 8);
    EXPECT_EQ(str(h), "DAE_B DAE_X-Y ");
    EXPECT_TRUE(storage.holds(sbuf_str(h))) << "small text stays in the storage";
    // A caller that reads its own storage finds the text at its first byte.
    EXPECT_EQ(sbuf_str(h), storage.data());
    EXPECT_STREQ(storage.data(), "DAE_B DAE_X-Y ");
    sbuf_cleanup(&h);
    EXPECT_EQ(h, nullptr);
    EXPECT_TRUE(storage.guards_intact());
}

// Sizes around the printing caller's 256 bytes, storages that cannot hold the
// control block, none at all, and misaligned ones.
TEST(Sbuf, GrowsPastItsStorageWithoutWritingOutside) {
    struct Case {
        size_t size;
        size_t misalign;
    };
    constexpr Case kCases[] = {
        {256, 0}, {256, 1}, {256, 7}, {64, 0}, {48, 3},   {33, 0},   {16, 0},
        {8, 0},   {8, 5},   {1, 0},   {0, 0},  {1024, 0}, {4096, 9},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " misaligned by " +
                     std::to_string(c.misalign));
        Storage storage(c.size, c.misalign);
        sbuf_t *h = nullptr;
        ASSERT_EQ(sbuf_init_buf(&h, storage.data(), storage.size()), 0);
        std::string expected;
        // The padding of 0 to 12 bytes varies the word length, so the text meets the end of its
        // room at different offsets. All 400 words come to 7075 bytes, more than even the
        // 4096-byte storage can keep.
        for (int i = 0; i < 400; ++i) {
            std::string word = "DAE_NAME" + std::to_string(i) + std::string(i % 13, 'x');
            ASSERT_EQ(sbuf_append(h, "%s ", word.c_str()), static_cast<int>(word.size() + 1));
            expected += word + " ";
            // Comparing the whole text each time ties a loss to the append that caused it, such as
            // one that moved the text.
            ASSERT_EQ(str(h), expected) << "after append " << i;
            // Storage with room for the control block keeps a short text at its start.
            if (i == 0 && c.size >= 64) {
                EXPECT_EQ(sbuf_str(h), storage.data());
            }
        }
        EXPECT_GT(expected.size(), 256u * 8);
        EXPECT_FALSE(storage.holds(sbuf_str(h))) << "the long text moved to the heap";
        sbuf_cleanup(&h);
        EXPECT_EQ(h, nullptr);
        EXPECT_TRUE(storage.guards_intact());
    }
}

TEST(Sbuf, NullStorageStartsOnTheHeap) {
    sbuf_t *h = nullptr;
    // The size of 256 comes with no memory behind it, so it must not be taken as usable room.
    ASSERT_EQ(sbuf_init_buf(&h, nullptr, 256), 0);
    EXPECT_EQ(str(h), "");
    EXPECT_EQ(sbuf_append(h, "%d-%s", 42, "x"), 4);
    EXPECT_EQ(str(h), "42-x");
    sbuf_cleanup(&h);
    EXPECT_EQ(h, nullptr);
}

TEST(Sbuf, OneAppendLargerThanEverything) {
    Storage storage(256);
    sbuf_t *h = nullptr;
    ASSERT_EQ(sbuf_init_buf(&h, storage.data(), storage.size()), 0);
    ASSERT_EQ(sbuf_append(h, "%s", "head "), 5);
    // One append asks for far more than a single doubling of 256 bytes would give, so the growth
    // has to follow the length needed.
    std::string big(100000, 'q');
    ASSERT_EQ(sbuf_append(h, "%s", big.c_str()), 100000);
    // An empty append succeeds with 0, which keeps it apart from the -1 of a refused one.
    ASSERT_EQ(sbuf_append(h, "%s", ""), 0);
    EXPECT_EQ(str(h), "head " + big);
    sbuf_cleanup(&h);
    EXPECT_TRUE(storage.guards_intact());
}

// An argument may be the buffer's own text, also when that append makes it move.
TEST(Sbuf, AppendsItsOwnText) {
    Storage storage(256);
    sbuf_t *h = nullptr;
    ASSERT_EQ(sbuf_init_buf(&h, storage.data(), storage.size()), 0);
    ASSERT_EQ(sbuf_append(h, "%s", "ab"), 2);
    std::string expected = "ab";
    for (int i = 0; i < 10; ++i) {
        // The text doubles each round, from 2 bytes to 2048 after ten. On the way it outgrows the
        // storage while the argument still points at the old place, so the old bytes have to stay
        // readable and unchanged until they are copied.
        ASSERT_EQ(sbuf_append(h, "%s", sbuf_str(h)), static_cast<int>(expected.size()));
        expected += expected;
    }
    EXPECT_EQ(str(h), expected);
    sbuf_cleanup(&h);
    EXPECT_TRUE(storage.guards_intact());
}

TEST(Sbuf, EarlierContentsStayInFront) {
    // The 7 bytes of the prefix are stored first, and the 300 that follow cannot fit in 40, so the
    // prefix has to be carried along when the text moves.
    Storage storage(40);
    sbuf_t *h = nullptr;
    ASSERT_EQ(sbuf_init_buf(&h, storage.data(), storage.size()), 0);
    ASSERT_EQ(sbuf_append(h, "prefix:"), 7);
    std::string tail(300, 'z');
    ASSERT_EQ(sbuf_append(h, "%s", tail.c_str()), 300);
    EXPECT_EQ(str(h), "prefix:" + tail);
    sbuf_cleanup(&h);
    EXPECT_TRUE(storage.guards_intact());
}

TEST(Sbuf, NullArgumentsAreRefused) {
    EXPECT_EQ(sbuf_init_buf(nullptr, nullptr, 0), -1);
    EXPECT_EQ(sbuf_append(nullptr, "%s", "x"), -1);
    // A null handle reads as an empty text, not as a null pointer, so the result can be printed or
    // compared directly.
    EXPECT_STREQ(sbuf_str(nullptr), "");
    sbuf_cleanup(nullptr);
    sbuf_t *none = nullptr;
    sbuf_cleanup(&none);
    EXPECT_EQ(none, nullptr);

    Storage storage(64);
    sbuf_t *h = nullptr;
    ASSERT_EQ(sbuf_init_buf(&h, storage.data(), storage.size()), 0);
    ASSERT_EQ(sbuf_append(h, "kept"), 4);
    EXPECT_EQ(sbuf_append(h, nullptr), -1);
    EXPECT_EQ(str(h), "kept");
    sbuf_cleanup(&h);
    EXPECT_TRUE(storage.guards_intact());
}

TEST(Sbuf, FailedFormattingLeavesTheTextAlone) {
    // A program starts in the C locale, where %ls cannot encode this character. The test relies on
    // nothing having changed the locale before.
    const wchar_t unencodable[] = {0xe9, 0};
    // With 8 bytes there is no room for "kept", "more" and the NUL, which take 9, so the failure
    // is also tried where the text needs other memory.
    for (size_t size : {256u, 8u}) {
        SCOPED_TRACE(size);
        Storage storage(size);
        sbuf_t *h = nullptr;
        ASSERT_EQ(sbuf_init_buf(&h, storage.data(), storage.size()), 0);
        ASSERT_EQ(sbuf_append(h, "kept"), 4);
        // The formatter may have written "more" before it fails, so the old end of the text has to
        // hold again afterwards.
        EXPECT_EQ(sbuf_append(h, "more%ls", unencodable), -1);
        EXPECT_EQ(str(h), "kept");
        EXPECT_EQ(sbuf_append(h, "!"), 1) << "the buffer goes on working";
        EXPECT_EQ(str(h), "kept!");
        sbuf_cleanup(&h);
        EXPECT_TRUE(storage.guards_intact());
    }
}

TEST(Sbuf, ReusedStorageStartsEmptyAgain) {
    Storage storage(256);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        sbuf_t *h = nullptr;
        ASSERT_EQ(sbuf_init_buf(&h, storage.data(), storage.size()), 0);
        EXPECT_EQ(str(h), "");
        // The rounds store 100, 200 and 300 bytes: two leave remains that the next init must not
        // show, and the last outgrows the storage.
        std::string text(100 * (round + 1), static_cast<char>('a' + round));
        ASSERT_EQ(sbuf_append(h, "%s", text.c_str()), static_cast<int>(text.size()));
        EXPECT_EQ(str(h), text);
        sbuf_cleanup(&h);
    }
    EXPECT_TRUE(storage.guards_intact());
}

}  // namespace
