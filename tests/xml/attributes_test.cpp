// xml_parse_attributes: words, quotes, references, capacity.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "event_trace.h"

namespace {

constexpr int kSlots = 8;
char kUntouched[] = "untouched";

struct Split {
    int32_t count;
    std::string words;   // "[w1][w2]..."
    bool ended = false;  // the entry after the last word is null
    bool beyond = true;  // entries at and past the capacity are untouched
};

Split split(std::string_view text, int32_t capacity, bool null_text = false) {
    std::string copy(text);
    char *words[kSlots];
    for (char *&w : words) w = kUntouched;
    Split s;
    s.count = xml_parse_attributes(words, capacity, null_text ? nullptr : copy.data());
    for (int32_t i = 0; i < s.count && i < kSlots; ++i)
        s.words += "[" + std::string(words[i]) + "]";
    s.ended = s.count >= 0 && s.count < kSlots && words[s.count] == nullptr;
    for (int i = capacity < 0 ? 0 : capacity; i < kSlots; ++i) s.beyond &= words[i] == kUntouched;
    return s;
}

struct Case {
    std::string_view text;
    std::string_view words;
};

}  // namespace

TEST(Attributes, WordsAtWhiteSpaceAndEquals) {
    // clang-format off
    const Case cases[] = {
        {"",                          ""},
        {" \t\n ",                    ""},
        {"hidden",                    "[hidden]"},
        {"hidden exclude",            "[hidden][exclude]"},
        {"a=\"b\"",                   "[a][b]"},
        {"a='b'",                     "[a][b]"},
        {"a='b c'",                   "[a][b c]"},
        {"a=\"x=y\"",                 "[a][x=y]"},
        {"a=\"'\" b='\"'",            "[a]['][b][\"]"},
        {" a = \"x\"\tb='y'\n c ",    "[a][x][b][y][c]"},
        {"a=\"\"",                    "[a][]"},
        {"a=''b",                     "[a][][b]"},
        {"a==b",                      "[a][b]"},
        {"=a=",                       "[a]"},
        {"a=b",                       "[a][b]"},
        {"'a b'c",                    "[a b][c]"},
        {"a\"b\"",                    "[a\"b\"]"},
        {"a=\"x",                     "[a][x]"},
        {"a='",                       "[a][]"},
        {"a=\"x&amp;y\" b='&lt;&#65;'", "[a][x&y][b][<A]"},
        {"a=\"&bogus;\"",             "[a][&bogus;]"},
        {"k=\"/>\"",                  "[k][/>]"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "text: " << c.text);
        Split s = split(c.text, kSlots);
        EXPECT_EQ(s.words, c.words);
        EXPECT_TRUE(s.ended);
    }
}

TEST(Attributes, NeverMoreThanTheCapacityLessOneAndANull) {
    struct CapacityCase {
        int32_t capacity;
        int32_t count;
        std::string_view words;
    };
    // clang-format off
    const CapacityCase cases[] = {
        /* capacity count words */
        { -1,       0,    ""          },
        {  0,       0,    ""          },
        {  1,       0,    ""          },
        {  2,       1,    "[a]"       },
        {  3,       2,    "[a][1]"    },
        {  4,       3,    "[a][1][b]" },
        {  8,       3,    "[a][1][b]" },
    };
    // clang-format on
    for (const CapacityCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "capacity " << c.capacity);
        Split s = split("a=\"1\" b", c.capacity);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.words, c.words);
        EXPECT_EQ(s.ended, c.capacity >= 1);
        EXPECT_TRUE(s.beyond);
    }
}

TEST(Attributes, NullArguments) {
    Split s = split("", 4, /*null_text=*/true);
    EXPECT_EQ(s.count, 0);
    EXPECT_TRUE(s.ended);
    char text[] = "a b";
    EXPECT_EQ(xml_parse_attributes(nullptr, 4, text), 0);
    EXPECT_STREQ(text, "a b") << "nothing is split without a list";
}

TEST(Attributes, SplitsTheAttributeTextOfATag) {
    const char xml[] = "<restart hidden  mode='a b' exclude/>";
    fbuf_t *fb = fbuf_open_mem(xml, sizeof xml - 1);
    ASSERT_NE(fb, nullptr);
    int32_t event = 0;
    char *name = nullptr, *attrs = nullptr;
    ASSERT_TRUE(xml_input_match2(fb, 0, &event, &name, &attrs, nullptr, nullptr));
    ASSERT_NE(attrs, nullptr);
    char *words[41];
    ASSERT_EQ(xml_parse_attributes(words, 41, attrs), 4);
    EXPECT_STREQ(words[0], "hidden");
    EXPECT_STREQ(words[1], "mode");
    EXPECT_STREQ(words[2], "a b");
    EXPECT_STREQ(words[3], "exclude");
    EXPECT_EQ(words[4], nullptr);
    EXPECT_STREQ(name, "restart");
    fbuf_close(fb);
}
