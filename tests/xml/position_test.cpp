// Lines and columns of events and of the place where reading failed.
#include <gtest/gtest.h>

#include <string_view>

#include "event_trace.h"

using namespace std::string_view_literals;

namespace {

// Each expected event carries "@line:column". The views keep their length, so an input written
// with the sv suffix may hold a NUL.
struct Case {
    std::string_view xml;
    std::string_view events;
};

}  // namespace

TEST(Positions, StartOfEveryEventAndOfTheFailure) {
    // clang-format off
    const Case cases[] = {
        {"",                       "end@1:1"},
        {"<a>\n  <b/>x\n</a>",     "<a>@1:1 [\\n  ]@1:4 <b/>@2:3 [x\\n]@2:7 </a>@3:1 end@3:5"},
        {"<a k='1'\n j='2'>\n</a>", "<a|k='1'\n j='2'>@1:1 [\\n]@2:8 </a>@3:1 end@3:5"},
        {"a\r\n<b/>",              "[a\\n]@1:1 <b/>@2:1 end@2:5"},
        {"<!--c\n-->x<a/>",        "[x]@2:4 <a/>@2:5 end@2:9"},
        {"<?xml?>\n\n<a/>",        "[\\n\\n]@1:8 <a/>@3:1 end@3:5"},
        {"<![CDATA[x]]>",          "[x]@1:10 end@1:14"},
        {"<a>&lt;\n&amp;</a>",     "<a>@1:1 [<\\n&]@1:4 </a>@2:6 end@2:10"},
        {"\xEF\xBB\xBF<a/>",       "<a/>@1:4 end@1:8"},
        // the failure point
        {"<a>\n<!--x",             "<a>@1:1 error:comment@2:1"},
        {"<a>\n <b\0>"sv,          "<a>@1:1 [\\n ]@1:4 error:nul@2:4"},
        {"<a>\n< b>",              "<a>@1:1 [\\n]@1:4 error:name@2:2"},
        {"<a>\n\n<a/b>",           "<a>@1:1 [\\n\\n]@1:4 error:badtag@3:3"},
        {"\n\n  <",                "[\\n\\n  ]@1:1 error:tag@3:3"},
        {"<!x>",                   "error:markup@1:3"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "input: " << vorex::test::escaped(c.xml));
        EXPECT_EQ(vorex::test::trace_events(c.xml, {.positions = true}), c.events);
    }
}

TEST(Positions, OnlyWhenAskedForBeforeTheFirstEvent) {
    const char xml[] = "<a>\n<b/></a>";
    uint32_t line = 0, column = 0;
    int32_t event = 0;
    char *name = nullptr;

    fbuf_t *plain = fbuf_open_mem(xml, sizeof xml - 1);
    ASSERT_NE(plain, nullptr);
    // Without tracking the query returns 0 both before and after an event, and it cannot be turned
    // on once reading has begun.
    EXPECT_EQ(xml_input_position(plain, &line, &column), 0);
    ASSERT_TRUE(xml_input_match2(plain, 0, &event, &name, nullptr, nullptr, nullptr));
    EXPECT_EQ(xml_input_position(plain, &line, &column), 0);
    EXPECT_EQ(xml_input_track_positions(plain), 0) << "too late after the first event";
    fbuf_close(plain);

    fbuf_t *tracked = fbuf_open_mem(xml, sizeof xml - 1);
    ASSERT_NE(tracked, nullptr);
    EXPECT_EQ(xml_input_track_positions(tracked), 1);
    EXPECT_EQ(xml_input_track_positions(tracked), 1);
    ASSERT_EQ(xml_input_position(tracked, &line, &column), 0) << "no copy before the input is read";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(xml_input_match2(tracked, 0, &event, &name, nullptr, nullptr, nullptr));
    ASSERT_EQ(xml_input_position(tracked, &line, &column), 1);
    EXPECT_EQ(line, 2u);
    EXPECT_EQ(column, 1u);
    // Asking again, or with null out-parameters, changes nothing.
    EXPECT_EQ(xml_input_position(tracked, nullptr, nullptr), 1);
    // Cleared so that values left from the first query cannot satisfy the checks.
    line = column = 0;
    ASSERT_EQ(xml_input_position(tracked, &line, &column), 1);
    EXPECT_EQ(line, 2u);
    EXPECT_EQ(column, 1u);
    // Tracking that is already on is confirmed with 1 even after events, unlike the late request
    // on the plain handle.
    EXPECT_EQ(xml_input_track_positions(tracked), 1);
    fbuf_close(tracked);

    EXPECT_EQ(xml_input_track_positions(nullptr), 0);
    EXPECT_EQ(xml_input_position(nullptr, &line, &column), 0);
}
