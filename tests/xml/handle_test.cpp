// Handles over files and memory, and the process-wide get method.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "event_trace.h"
#include "support/test_support.h"

using vorex::test::trace_events;

namespace {

int g_calls = 0;
// A writable array, since the tokenizer writes into the buffer that a get method returns. It is
// static, so closing a handle must not free it, and a test that has read it through has to restore
// the bytes before they are used again.
char g_own[] = "<own>x</own>";

// Reports 12 bytes for "<own>x</own>", leaving out the NUL, which stands at [len] just as the
// sentinel does behind the bytes of fbuf_get_xml.
char *own_input(fbuf_t *, size_t *len) {
    ++g_calls;
    *len = std::strlen(g_own);
    return g_own;
}

char *no_input(fbuf_t *, size_t *) {
    ++g_calls;
    return nullptr;
}

// Puts back the method that was in force, whatever a test does.
class GetMethodTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_calls = 0;
        // Starting from the file method makes each test independent of what ran before it. The
        // setter returns the method it replaced, which TearDown needs.
        saved_ = xml_set_get_method(fbuf_get_xml);
    }
    void TearDown() override { xml_set_get_method(saved_); }
    xml_get_method_t saved_ = nullptr;
};

}  // namespace

TEST(Handles, FileIsReadWhole) {
    vorex::test::TempTree tree;
    std::string big = "<a>";
    while (big.size() < 100000) big += "<b k='v'>text &amp; more</b>\n";
    big += "</a>";
    tree.write("big.xml", big);
    tree.write("empty.xml", "");
    tree.mkdir("dir");

    fbuf_t *fb = fbuf_open(tree.path("big.xml").c_str());
    ASSERT_NE(fb, nullptr);
    size_t len = 0;
    char *bytes = fbuf_get_xml(fb, &len);
    ASSERT_EQ(len, big.size());
    EXPECT_EQ(std::string(bytes, len), big);
    EXPECT_EQ(bytes[len], '\0') << "the sentinel";
    // The same handle is now tokenized from its beginning, although its bytes were already fetched
    // above. The 29-byte line is added 3449 times and gives four events each (open, text, close,
    // newline), so with the outer pair 13798 events come and the bound of 3000 is a loose one.
    int events = 0;
    while (xml_input_match2(fb, 0, nullptr, nullptr, nullptr, nullptr, nullptr)) ++events;
    EXPECT_EQ(xml_input_error(fb), XML_ERR_NONE);
    EXPECT_GT(events, 3000);
    fbuf_close(fb);

    // An empty file is valid input that ends without an error, unlike the three paths below, which
    // give no handle at all.
    fb = fbuf_open(tree.path("empty.xml").c_str());
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(trace_events(fb), "end");
    fbuf_close(fb);

    EXPECT_EQ(fbuf_open(tree.path("missing.xml").c_str()), nullptr);
    EXPECT_EQ(fbuf_open(tree.path("dir").c_str()), nullptr);
    EXPECT_EQ(fbuf_open(nullptr), nullptr);
}

TEST(Handles, FilesWithoutASizeAreReadToTheirEnd) {
    // /proc files show size 0 and still have bytes.
    fbuf_t *fb = fbuf_open("/proc/self/status");
    if (!fb) GTEST_SKIP() << "no /proc here";
    size_t len = 0;
    char *bytes = fbuf_get_xml(fb, &len);
    EXPECT_GT(len, 0u);
    EXPECT_NE(std::strstr(bytes, "Name:"), nullptr);
    EXPECT_EQ(bytes[len], '\0');
    fbuf_close(fb);
}

TEST(Handles, MemoryHandlesCopyTheirBytes) {
    char data[] = "<a>1</a>";
    // Only the first 3 bytes, "<a>", belong to the input. The write to data[0] comes after the
    // open, so a handle that kept the pointer would see "Xa>" and deliver a text instead of the
    // tag.
    fbuf_t *fb = fbuf_open_mem(data, 3);
    ASSERT_NE(fb, nullptr);
    data[0] = 'X';
    EXPECT_EQ(trace_events(fb), "<a> end");
    fbuf_close(fb);

    // A null pointer is accepted with length 0, as empty input; with a length of 4 there is
    // nothing to copy and the open fails.
    fb = fbuf_open_mem(nullptr, 0);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(trace_events(fb), "end");
    fbuf_close(fb);
    EXPECT_EQ(fbuf_open_mem(nullptr, 4), nullptr);
    EXPECT_EQ(fbuf_get_xml(nullptr, nullptr), nullptr);
}

TEST_F(GetMethodTest, DefaultIsTheFileMethodAndSetReturnsThePrevious) {
    // This is what SetUp found in force, so it holds only while all other users of the
    // process-wide setting put it back.
    EXPECT_EQ(saved_, fbuf_get_xml);
    EXPECT_EQ(xml_set_get_method(own_input), fbuf_get_xml);
    EXPECT_EQ(xml_set_get_method(fbuf_get_xml), own_input);
}

TEST_F(GetMethodTest, EachHandleAsksTheMethodInForceOnceAtItsFirstRead) {
    const char xml[] = "<mem/>";
    fbuf_t *fb = fbuf_open_mem(xml, sizeof xml - 1);
    ASSERT_NE(fb, nullptr);
    xml_set_get_method(own_input);  // after the open: what counts is the first read
    EXPECT_EQ(g_calls, 0);
    int32_t event = 0;
    char *name = nullptr;
    ASSERT_TRUE(xml_input_match2(fb, 0, &event, &name, nullptr, nullptr, nullptr));
    EXPECT_STREQ(name, "own");
    xml_set_get_method(fbuf_get_xml);  // a handle keeps the input it has
    EXPECT_EQ(trace_events(fb), "[x] </own> end");
    EXPECT_EQ(g_calls, 1);
    fbuf_close(fb);
    std::strcpy(g_own, "<own>x</own>");  // the tokenizer wrote into it

    fb = fbuf_open_mem(xml, sizeof xml - 1);
    EXPECT_EQ(trace_events(fb), "<mem/> end");
    fbuf_close(fb);
}

TEST_F(GetMethodTest, NoMethodOrNoInputFailsTheRead) {
    const char xml[] = "<mem/>";
    // The null method cannot count anything and no_input is asked once for its handle, which gives
    // the total of 1 after both rounds.
    for (xml_get_method_t method : {static_cast<xml_get_method_t>(nullptr), no_input}) {
        xml_set_get_method(method);
        fbuf_t *fb = fbuf_open_mem(xml, sizeof xml - 1);
        ASSERT_NE(fb, nullptr);
        EXPECT_EQ(trace_events(fb), "error:noinput");
        fbuf_close(fb);
    }
    EXPECT_EQ(g_calls, 1);
}

// What xml_input_texts_last promises of this tokenizer: every name, text and
// attribute text handed out stays as it was until the handle closes, whatever
// comes after it (texts closed up, references decoded, markup passed over).
TEST(Handles, TextsLastUntilTheHandleCloses) {
    EXPECT_EQ(xml_input_texts_last(&xml_input_match2), 1);
    EXPECT_EQ(xml_input_texts_last(nullptr), 0);
    const std::string xml =
        "<?xml version=\"1.0\"?><!-- c --><root a=\"1\">\r\n  t&amp;x<![CDATA[<y>]]>z<!-- c -->w\r\n"
        "  <e b='&lt;2'/><f>one</f><f>&#65;&#x42;</f>tail</root>";
    fbuf_t *fb = fbuf_open_mem(xml.data(), xml.size());
    ASSERT_NE(fb, nullptr);
    // Pairs the address handed out with a copy of its characters made at that moment, so a later
    // write into the buffer shows up as a difference.
    struct Kept {
        const char *at;
        std::string as_handed_out;
    };
    std::vector<Kept> kept;
    int32_t event = 0, control = 0;
    char *name = nullptr, *attrs = nullptr;
    while (xml_input_match2(fb, 0, &event, &name, &attrs, &control, nullptr)) {
        if (name) kept.push_back({name, name});
        if (attrs) kept.push_back({attrs, attrs});
    }
    // The input yields 11 names and texts and 2 attribute texts, so the check below cannot pass on
    // an almost empty list. It has to run before fbuf_close, while the addresses are still valid.
    ASSERT_GT(kept.size(), 10u);
    for (const Kept &k : kept) EXPECT_EQ(std::string(k.at), k.as_handed_out);
    fbuf_close(fb);
}
