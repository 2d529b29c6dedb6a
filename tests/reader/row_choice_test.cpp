// Which row fires, in maps whose tags look alike (same length, same first and
// last byte), share a tag across masks, or are too long to sort; and the texts
// a frame shows when elements of one depth follow each other, long and short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "vorex/daemon_control.h"

namespace {

std::string g_trace;

// Appends "arg:code" for the row that fired, and the frame's texts.
int32_t note(const field_map_t *row, elem_frame_t *frame) {
    if (!g_trace.empty()) g_trace += ' ';
    g_trace += std::to_string(row->arg) + ":" + std::to_string(frame->event);
    if (frame->text) g_trace += "[" + std::string(frame->text) + "]";
    if (frame->attrs) g_trace += "{" + std::string(frame->attrs) + "}";
    return 0;
}

constexpr uint32_t kOpen = ELP_MASK_OPEN;
constexpr uint32_t kText = ELP_MASK_TEXT;
constexpr uint32_t kClose = ELP_MASK_CLOSE;

// clang-format off
const field_map_t kLookAlikes[] = {
    /* tag      offset  mask             handler  arg */
    { "axb",    0,      kClose,          note,    0 },
    { "ayb",    0,      kClose,          note,    1 },
    { "ab",     0,      kOpen,           note,    2 },
    { "ab",     0,      kClose,          note,    3 },
    { "a",      0,      kClose,          note,    4 },
    { "ayb",    0,      kClose,          note,    5 },  // row 1 is first
    { "abb",    0,      kOpen | kClose,  note,    6 },
    { "ab",     0,      kOpen | kClose,  note,    7 },  // rows 2 and 3 are first
    { "t",      0,      kText,           note,    8 },
    { "nohandler", 0,   kClose,          nullptr, 9 },
    { nullptr,  0,      0,               nullptr, 0 },
};
// clang-format on

int32_t read(const std::string &xml, const field_map_t *map) {
    vorex::test::TempTree tree;
    tree.write("f.xml", xml);
    g_trace.clear();
    return dct_parse_xml(tree.path("f.xml").c_str(), "r", map);
}

}  // namespace

TEST(RowChoice, TheFirstRowOfTheMapThatMatchesFires) {
    struct Case {
        const char *xml, *trace;
    };
    // clang-format off
    const Case cases[] = {
        {"<r><axb/></r>",            "0:5"},
        {"<r><ayb/></r>",            "1:5"},
        {"<r><azb/></r>",            ""},
        {"<r><ab>x</ab></r>",        "2:3 3:5[x]"},
        {"<r><a/><abb></abb></r>",   "4:5 6:3 6:5"},
        {"<r><A/><b/><aab/></r>",    ""},
        {"<r><t>x<u/>y</t></r>",     "8:4[x] 8:4[y]"},
        {"<r><nohandler/><a/></r>",  "4:5"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(read(c.xml, kLookAlikes), 1);
        EXPECT_EQ(g_trace, c.trace);
    }
}

TEST(RowChoice, VeryLongTagsThatShareTheirEndsAreToldApart) {
    const std::string one = "x" + std::string(70000, 'm') + "y";
    std::string two = one;
    two[35000] = 'n';
    const field_map_t map[] = {
        {one.c_str(), 0, kClose, note, 1},
        {two.c_str(), 0, kClose, note, 2},
        {nullptr, 0, 0, nullptr, 0},
    };
    EXPECT_EQ(read("<r><" + two + "/><" + one + "/></r>", map), 1);
    EXPECT_EQ(g_trace, "2:5 1:5");
}

TEST(RowChoice, AMapOfManyRowsIsReadAsItStands) {
    std::vector<std::string> tags;
    for (int i = 0; i < 300; ++i) tags.push_back("e" + std::to_string(i));
    std::vector<field_map_t> map;
    for (int i = 0; i < 300; ++i) map.push_back({tags[size_t(i)].c_str(), 0, kOpen | kClose, note, uintptr_t(i)});
    map.push_back({nullptr, 0, 0, nullptr, 0});
    EXPECT_EQ(read("<r><e299>x</e299><e0/><e150></e150></r>", map.data()), 1);
    EXPECT_EQ(g_trace, "299:3 299:5[x] 0:5 150:3 150:5");
}

TEST(FrameTexts, EachElementShowsOnlyItsOwnTexts) {
    const std::string long_text(5000, 't');
    const std::string long_attrs = "k=\"" + std::string(300, 'v') + "\"";
    const std::string long_tag(200, 'a');
    // clang-format off
    const field_map_t map[] = {
        { "a",               0, kClose, note, 1 },
        { long_tag.c_str(),  0, kClose, note, 2 },
        { "b",               0, kClose, note, 3 },
        { nullptr,           0, 0,      nullptr, 0 },
    };
    // clang-format on
    const std::string xml = "<r><a " + long_attrs + ">" + std::string(100, 's') + "</a><a>s</a><a/><a k='v'></a>" +
                            "<a>" + long_text + "</a><a>t</a><" + long_tag + ">u</" + long_tag +
                            "><a>w</a><b><a>deep</a></b><b>x<a/>y</b></r>";
    EXPECT_EQ(read(xml, map), 1);
    EXPECT_EQ(g_trace, "1:5[" + std::string(100, 's') + "]{" + long_attrs + "} 1:5[s] 1:5 1:5{k='v'} 1:5[" + long_text +
                           "] 1:5[t] 2:5[u] 1:5[w] 1:5[deep] 3:5 1:5 3:5[y]");
}
