// Every prefix of a few documents: no crash and no read past the bytes given
// (the sanitizer build checks), and the events are those of the whole document
// up to the cut, the last one perhaps a shorter text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents.h"
#include "event_trace.h"

namespace {

struct Read {
    std::vector<std::string> events;
    int32_t error = XML_ERR_NONE;
};

// Pulls events until the matcher returns 0, then takes the error code while the handle is still
// open. The names and attributes go into event strings at once, since the same two pointers are
// passed again on the next call.
Read read_all(const std::string &xml, bool skim, bool positions) {
    Read r;
    fbuf_t *fb = fbuf_open_mem(xml.data(), xml.size());
    if (positions) xml_input_track_positions(fb);
    int32_t event = 0, control = 0;
    char *name = nullptr, *attrs = nullptr;
    for (;;) {
        // The call takes control by address, so the request is set anew before each event.
        control = skim ? 1 : 0;
        if (!xml_input_match2(fb, 0, &event, &name, &attrs, &control, nullptr)) break;
        r.events.push_back(vorex::test::event_text(event, name, attrs));
        uint32_t line = 0, column = 0;
        if (positions) {
            EXPECT_EQ(xml_input_position(fb, &line, &column), 1);
        }
    }
    r.error = xml_input_error(fb);
    fbuf_close(fb);
    return r;
}

// Compares each prefix with a full read in the same mode. Every third length, the empty prefix
// included, also tracks positions, which must leave the events unchanged.
void check_every_prefix(const std::string &xml) {
    for (bool skim : {false, true}) {
        Read whole = read_all(xml, skim, false);
        ASSERT_EQ(whole.error, XML_ERR_NONE) << vorex::test::escaped(xml);
        for (size_t len = 0; len <= xml.size(); ++len) {
            SCOPED_TRACE(::testing::Message() << "cut at " << len << (skim ? ", skimming" : ""));
            Read part = read_all(xml.substr(0, len), skim, len % 3 == 0);
            // This bound keeps the indexes into whole.events below in range.
            ASSERT_LE(part.events.size(), whole.events.size());
            // Written as i + 1 < size because size() - 1 would wrap round on an empty list.
            for (size_t i = 0; i + 1 < part.events.size(); ++i)
                ASSERT_EQ(part.events[i], whole.events[i]);
            if (!part.events.empty()) {
                const std::string &last = part.events.back();
                if (last != whole.events[part.events.size() - 1]) {
                    // Only the last event may differ, and then it must start with '['.
                    ASSERT_EQ(last[0], '[') << last;
                }
            }
        }
    }
}

}  // namespace

TEST(Truncation, HandMadeDocumentWithEveryConstruct) {
    check_every_prefix(
        "\xEF\xBB\xBF<?xml version='1.0'?>\r\n<!DOCTYPE r [<!ENTITY e 'a>b'><!-- ] --><?p ]>?>]>"
        "<r a='1>' b=\"2/\" c><x/><y k='v' />t&amp;&#x20AC;&#65;<![CDATA[<z>]]><!--c-->u<?pi q?>\r"
        "<restart hidden/></y ></></r>tail");
}

TEST(Truncation, DefinitionFile) { check_every_prefix(vorex::test::definition_file(7, 3)); }

TEST(Truncation, RandomDocuments) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        check_every_prefix(vorex::test::random_document(seed));
        // An ASSERT in the helper returns from the helper alone, so the loop has to stop itself.
        if (HasFatalFailure()) return;
    }
}
