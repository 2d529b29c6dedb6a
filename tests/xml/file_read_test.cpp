// A file is read whole: regular files of sizes about the block and buffer
// bounds, and a file that shows no size and is longer than the first buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_support.h"
#include "vorex/platform/xml.h"

namespace {

std::string bytes_of(fbuf_t *fb) {
    size_t len = 0;
    char *bytes = fbuf_get_xml(fb, &len);
    EXPECT_EQ(bytes[len], '\0') << "the sentinel";
    return std::string(bytes, len);
}

}  // namespace

TEST(FileRead, RegularFilesOfEverySizeAreReadWhole) {
    vorex::test::TempTree tree;
    for (size_t size : {0, 1, 2, 15, 16, 17, 4095, 4096, 4097, 65536, 100001}) {
        SCOPED_TRACE(size);
        std::string content;
        for (size_t i = 0; i < size; ++i) content += char('a' + i % 26);
        tree.write("f.xml", content);
        fbuf_t *fb = fbuf_open(tree.path("f.xml").c_str());
        ASSERT_NE(fb, nullptr);
        EXPECT_EQ(bytes_of(fb), content);
        fbuf_close(fb);
    }
}

TEST(FileRead, AFileWithoutASizeIsReadPastTheFirstBuffer) {
    // /proc/self/maps shows size 0 and holds a line per mapping: well past
    // 4096 bytes in a test program.
    fbuf_t *fb = fbuf_open("/proc/self/maps");
    if (!fb) GTEST_SKIP() << "no /proc here";
    const std::string text = bytes_of(fb);
    fbuf_close(fb);
    EXPECT_GT(text.size(), 4096u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(std::strlen(text.c_str()), text.size()) << "no hole in what was read";
}
