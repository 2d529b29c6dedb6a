// Value parsers, trimming and the user-data lookup on frames built by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "vorex/daemon_control.h"

namespace {

struct Rec {
    char *text;
    int32_t num;
    uint32_t flags;
};

// A stack as the reader lays it out: sentinel, root, elements.
struct Stack {
    elem_frame_t f[ELP_FRAME_COUNT] = {};
    Stack() { f[0].event = f[ELP_FRAME_COUNT - 1].event = ELP_EVENT_SENTINEL; }
};

}  // namespace

TEST(StrTrim, CutsWhiteSpaceAtBothEnds) {
    struct Case {
        const char *in, *out;
    };
    // clang-format off
    const Case cases[] = {
        {"",            ""},
        {"x",           "x"},
        {" ",           ""},
        {" \t\n\v\f\r", ""},
        {"  a b  ",     "a b"},
        {"a\n",         "a"},
        {"\xa0x\xa0",   "\xa0x\xa0"},   // bytes above 0x7f are never white space
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        std::string buf = c.in;
        char *r = parse_str_trim(buf.data());
        EXPECT_STREQ(r, c.out);
        EXPECT_GE(r, buf.data());
        EXPECT_LE(r, buf.data() + buf.size());
    }
    EXPECT_EQ(parse_str_trim(nullptr), nullptr);
    std::string spaces = "   ";
    EXPECT_EQ(parse_str_trim(spaces.data()), spaces.data() + 3) << "the empty text at the end";
}

TEST(ParseInt, ReadsAsAtoiDoes) {
    struct Case {
        const char *text;
        int32_t value;
    };
    // clang-format off
    const Case cases[] = {
        {"42", 42}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"-7", -7}, {" \t+3", 3},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"99999999999999999999999", -1},
    };
    // clang-format on
    field_map_t row = {"n", uint32_t(offsetof(Rec, num)), ELP_MASK_CLOSE, parse_int, 0};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Stack s;
        Rec rec{};
        std::string text = c.text;
        s.f[2] = {ELP_EVENT_CLOSE, const_cast<char *>("n"), nullptr, text.data(), &rec};
        EXPECT_EQ(parse_int(&row, &s.f[2]), 0);
        EXPECT_EQ(rec.num, c.value);
    }
}

TEST(ValueParsers, StoreNothingWithoutTextOrTarget) {
    Stack s;
    Rec rec{nullptr, 9, 0};
    field_map_t str_row = {"s", uint32_t(offsetof(Rec, text)), ELP_MASK_CLOSE, parse_string, 0};
    field_map_t int_row = {"n", uint32_t(offsetof(Rec, num)), ELP_MASK_CLOSE, parse_int, 0};
    field_map_t flag_row = {"f", uint32_t(offsetof(Rec, flags)), ELP_MASK_CLOSE, parse_flags, 0x8};
    char text[] = "t";
    // No user data anywhere down to the sentinel: nothing is found.
    s.f[3] = {ELP_EVENT_CLOSE, const_cast<char *>("s"), nullptr, text, nullptr};
    EXPECT_EQ(elp_get_usr_data(&s.f[3], 0), nullptr);
    EXPECT_EQ(parse_string(&str_row, &s.f[3]), 0);
    EXPECT_EQ(parse_flags(&flag_row, &s.f[3]), 0);
    // Record two frames down: found at its offset; no text stores nothing.
    s.f[1].usr_data = &rec;
    EXPECT_EQ(elp_get_usr_data(&s.f[3], uint32_t(offsetof(Rec, num))), &rec.num);
    s.f[3].text = nullptr;
    EXPECT_EQ(parse_string(&str_row, &s.f[3]), 0);
    EXPECT_EQ(parse_int(&int_row, &s.f[3]), 0);
    EXPECT_EQ(rec.text, nullptr);
    EXPECT_EQ(rec.num, 9);
    EXPECT_EQ(parse_flags(&flag_row, &s.f[3]), 0) << "flags need no text";
    EXPECT_EQ(rec.flags, 0x8u);
    // The nearest record wins.
    Rec inner{};
    s.f[2].usr_data = &inner;
    EXPECT_EQ(elp_get_usr_data(&s.f[3], 0), &inner);
}

TEST(ValueParsers, NullRowOrFrameStoresNothing) {
    const field_handler_t parsers[] = {parse_string, parse_gstring, parse_int, parse_flags};
    Stack s;
    char *global = nullptr;
    char text[] = "t";
    Rec rec{};
    s.f[2] = {ELP_EVENT_CLOSE, const_cast<char *>("x"), nullptr, text, &rec};
    const field_map_t row = {"x", 0, ELP_MASK_CLOSE, nullptr, uintptr_t(&global)};
    for (field_handler_t parse : parsers) {
        EXPECT_EQ(parse(nullptr, &s.f[2]), 0);
        EXPECT_EQ(parse(&row, nullptr), 0);
    }
    EXPECT_EQ(rec.text, nullptr);
    EXPECT_EQ(global, nullptr);
}

TEST(ParseField, FirstRowWithMaskAndTagRuns) {
    static int hits[3];
    auto h0 = [](const field_map_t *, elem_frame_t *) -> int32_t { return ++hits[0], 7; };
    auto h1 = [](const field_map_t *, elem_frame_t *) -> int32_t { return ++hits[1], 8; };
    auto h2 = [](const field_map_t *, elem_frame_t *) -> int32_t { return ++hits[2], 9; };
    const field_map_t map[] = {
        {"a", 0, ELP_MASK_OPEN, h0, 0},
        {"a", 0, ELP_MASK_CLOSE, h1, 0},
        {"a", 0, ELP_MASK_CLOSE, h2, 0},
        {nullptr, 0, 0, nullptr, 0},
    };
    elem_frame_t f = {ELP_EVENT_CLOSE, const_cast<char *>("a"), nullptr, nullptr, nullptr};
    EXPECT_EQ(parse_field(&f, map), 8);
    f.event = ELP_EVENT_OPEN;
    EXPECT_EQ(parse_field(&f, map), 7);
    f.event = ELP_EVENT_TEXT;
    EXPECT_EQ(parse_field(&f, map), 0);
    f.event = 99;  // no mask bit exists for it
    EXPECT_EQ(parse_field(&f, map), 0);
    f.tag = nullptr;
    f.event = ELP_EVENT_CLOSE;
    EXPECT_EQ(parse_field(&f, map), 0) << "a frame without tag (the root) matches no row";
    EXPECT_EQ(hits[0], 1);
    EXPECT_EQ(hits[1], 1);
    EXPECT_EQ(hits[2], 0);
}
