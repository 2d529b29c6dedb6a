// The scans for the end of a name and of a text run, with every byte value at
// every place of the first eight 16-byte blocks and on into the ninth, and
// names and texts of every length up to 71 bytes that end at the end of the
// input.
#include <gtest/gtest.h>

#include <string>

#include "event_trace.h"

using vorex::test::escaped;
using vorex::test::trace_events;

namespace {

bool continues_name(unsigned char b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
           b == '.' || b == '_' || b == ':' || b >= 0x80;
}

bool xml_space(unsigned char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }

}  // namespace

TEST(TokenizerScans, EveryByteEndsANameOrContinuesIt) {
    for (size_t before = 0; before < 136; ++before) {
        const std::string lead = "n" + std::string(before, 'a');
        for (int v = 0; v < 256; ++v) {
            const auto b = static_cast<unsigned char>(v);
            const std::string xml = "<" + lead + char(b) + "x>";
            std::string want;
            if (continues_name(b))
                want = "<" + lead + char(b) + "x> end";
            else if (xml_space(b))
                want = "<" + lead + "|x> end";
            else if (b == '>')
                want = "<" + lead + "> [x>] end";
            else if (b == 0)
                want = "error:nul";
            else
                want = "error:badtag";
            SCOPED_TRACE(::testing::Message() << "byte " << v << " after " << lead.size() << " name bytes");
            EXPECT_EQ(trace_events(xml), want);
        }
    }
}

TEST(TokenizerScans, EveryByteEndsAClosingNameOrContinuesIt) {
    for (size_t before = 0; before < 40; ++before) {
        const std::string lead = "n" + std::string(before, 'a');
        const std::string open = "<" + lead + ">";
        for (int v = 0; v < 256; ++v) {
            const auto b = static_cast<unsigned char>(v);
            std::string want;
            if (continues_name(b))
                want = open + " </" + lead + char(b) + "x> end";
            else if (b == '>')
                want = open + " </" + lead + "> [x>] end";
            else if (b == 0)
                want = open + " error:nul";
            else
                want = open + " error:badtag";  // white space too: only more of it may follow
            SCOPED_TRACE(::testing::Message() << "byte " << v << " after " << lead.size() << " name bytes");
            EXPECT_EQ(trace_events(open + "</" + lead + char(b) + "x>"), want);
        }
    }
}

// The first byte of a name decides whether the tag is read on the quick path
// (a letter) or by the general reader (any other byte that may begin a
// name); both must give the same tag, and every other byte an error. The
// name is long enough that the quick path loads a whole block, or it ends
// with the input, where no block can be loaded.
TEST(TokenizerScans, EveryByteBeginsANameOrEndsTheTag) {
    auto begins_name = [](unsigned char b) {
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b == ':' || b >= 0x80;
    };
    for (const std::string rest : {"abcdefghijklmnopqrstuvwxyz", "b"}) {
        for (int v = 0; v < 256; ++v) {
            const auto b = static_cast<unsigned char>(v);
            if (b == '/' || b == '!' || b == '?') continue;  // a closing tag, a declaration, a PI
            const std::string name = std::string(1, char(b)) + rest;
            std::string want_open = "error:name", want_close = "<x> error:name";
            if (begins_name(b)) {
                want_open = "<" + name + "> end";
                want_close = "<x> </" + name + "> end";
            } else if (b == 0) {
                want_open = "error:nul";
                want_close = "<x> error:nul";
            } else if (b == '>') {
                want_close = "<x> </> [" + rest + ">] end";  // "</>" closes whatever is open
            }
            SCOPED_TRACE(::testing::Message() << "byte " << v << ", name of " << name.size() << " bytes");
            EXPECT_EQ(trace_events("<" + name + ">"), want_open);
            EXPECT_EQ(trace_events("<x></" + name + ">"), want_close);
        }
    }
}

TEST(TokenizerScans, EveryByteInATextRun) {
    for (size_t before = 0; before < 136; ++before) {
        const std::string lead(before, 'x');
        for (int v = 0; v < 256; ++v) {
            const auto b = static_cast<unsigned char>(v);
            if (b == '<') continue;  // begins markup, not text
            const std::string xml = "<a>" + lead + char(b) + "y</a>";
            std::string text = lead;
            if (b == '\r')
                text += "\ny";
            else if (b != 0)
                text += std::string(1, char(b)) + "y";  // "&y" is no reference and stays
            // A NUL ends the text as a C string.
            SCOPED_TRACE(::testing::Message() << "byte " << v << " after " << before << " text bytes");
            EXPECT_EQ(trace_events(xml), "<a> [" + escaped(text) + "] </a> end");
        }
    }
}

TEST(TokenizerScans, NamesAndTextsThatEndWithTheInput) {
    for (size_t n = 1; n < 72; ++n) {
        std::string name = "e";
        while (name.size() < n) name += "a1-._:Z\xC3\xA9"[name.size() % 9];
        for (size_t t = 0; t < 72; ++t) {
            std::string text;
            while (text.size() < t) text += "tx y/=\"'"[text.size() % 8];
            SCOPED_TRACE(::testing::Message() << "name " << n << ", text " << t);
            const std::string words = t ? " [" + escaped(text) + "] " : " ";
            EXPECT_EQ(trace_events("<" + name + ">" + text + "</" + name + ">"),
                      "<" + name + ">" + words + "</" + name + "> end");
            EXPECT_EQ(trace_events("<" + name + ">" + text), "<" + name + ">" + words + "end");
            EXPECT_EQ(trace_events("<" + name + ">" + text + "</" + name), "<" + name + ">" + words + "error:tag");
            EXPECT_EQ(trace_events(text + "<" + name), t ? "[" + escaped(text) + "] error:tag" : "error:tag");
        }
    }
}
