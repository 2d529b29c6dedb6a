// Every element the library reads has its words from the format's manual page.
#include <gtest/gtest.h>

#include <string>

#include "lsp/manual_page.h"
#include "vorex/daemon_control.h"

namespace {

// Walks both field maps to the row whose tag is null, so an element added to a map fails here, by
// name, until the manual page has words for it.
TEST(LspHover, EveryElementOfTheFieldMapsHasItsText) {
    struct {
        const field_map_t *map;
        bool require;
    } maps[] = {{daemon_field_map, false}, {require_field_map, true}};
    for (const auto &m : maps)
        for (const field_map_t *row = m.map; row->tag; ++row)
            EXPECT_FALSE(dctl::element_text(row->tag, m.require).empty()) << row->tag;
}

TEST(LspHover, SectionDecidesAndMarksGo) {
    // The flag picks the section: name reads differently under each, and an element with no text
    // there gives an empty string.
    EXPECT_EQ(dctl::element_text("name", false).substr(0, 48),
              "Text: the daemon's tag, the name programs find i");
    EXPECT_EQ(dctl::element_text("name", true).substr(0, 30), "Text: the permission's name, m");
    EXPECT_NE(dctl::element_text("constant", false).find("such as DAE_NONE."), std::string::npos);
    EXPECT_EQ(dctl::element_text("no-such-element", false), "");
    EXPECT_EQ(dctl::element_text("daemon-entry", true), "");
}

}  // namespace
