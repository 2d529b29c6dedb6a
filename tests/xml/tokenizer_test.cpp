// The pull tokenizer: events, texts, references, markup passed over, malformed
// input, skimming and positions, each as a table of {input, expected events}.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "event_trace.h"

using namespace std::string_view_literals;
using vorex::test::trace_events;

namespace {

// Views instead of C strings, because some inputs hold NUL bytes, which the sv suffix keeps within
// the length. The expected side is the whole trace of the input, closed by "end" or by an error.
struct Case {
    std::string_view xml;
    std::string_view events;
};

// Traces each input separately, so no case depends on the one before it. EXPECT lets the table go
// on after a mismatch.
void run(const Case *begin, const Case *end, vorex::test::TraceOptions opt = {}) {
    for (const Case *c = begin; c != end; ++c) {
        // All cases fail at the same source line, so the escaped input is what tells them apart in
        // the output.
        SCOPED_TRACE(::testing::Message() << "input: " << vorex::test::escaped(c->xml));
        EXPECT_EQ(trace_events(c->xml, opt), c->events);
    }
}

// Takes the case count from the array type, so a row can be added to a table without changing a
// number. The call inside passes two pointers and therefore picks the overload above.
template <size_t N>
void run(const Case (&cases)[N], vorex::test::TraceOptions opt = {}) {
    run(cases, cases + N, opt);
}

}  // namespace

// The attribute text is handed out raw: it runs from the first byte after the white space behind
// the name to the last one before the tag's end, with trailing space cut off, so "<a  b="1"\t c
// >" gives b="1"\t c. A '>' or "/>" within quotes does not end the tag, but in "<a k=v/>" the
// slash does. Nesting is not checked, so "<a></b>" and a leading "</a>" pass, and "</>" has an
// empty name. A byte order mark is dropped only at the start of the input and is text elsewhere.
TEST(Tokenizer, TagsComeAsTheyStand) {
    // clang-format off
    const Case cases[] = {
        {"",                              "end"},
        {"<a>x</a>",                      "<a> [x] </a> end"},
        {"<a/>",                          "<a/> end"},
        {"<a />",                         "<a/> end"},
        {"<a\n/>",                        "<a/> end"},
        {"<a b='1'/>",                    "<a|b='1'/> end"},
        {"<a b='1' />",                   "<a|b='1'/> end"},
        {"<a  b=\"1\"\t c  >",            "<a|b=\"1\"\t c> end"},
        {"<restart hidden/>",             "<restart|hidden/> end"},
        {"<restart hidden exclude>",      "<restart|hidden exclude> end"},
        {"<a k='>'>t</a>",                "<a|k='>'> [t] </a> end"},
        {"<a k=\"/>\"/>",                 "<a|k=\"/>\"/> end"},
        {"<a k=\"x/\">",                  "<a|k=\"x/\"> end"},
        {"<a k='\"' j=\"'\">",            "<a|k='\"' j=\"'\"> end"},
        {"<a k=v/>",                      "<a|k=v/> end"},
        {"</>",                           "</> end"},
        {"</a >",                         "</a> end"},
        {"</a\n>",                        "</a> end"},
        {"<a></b>",                       "<a> </b> end"},
        {"</a><a>",                       "</a> <a> end"},
        {"<a/><b/>",                      "<a/> <b/> end"},
        {"<a:b-c.d_9 x='1'/>",            "<a:b-c.d_9|x='1'/> end"},
        {"<_a/><:b/>",                    "<_a/> <:b/> end"},
        {"<\xC3\xA9t\xC3\xA9/>",          "<\xC3\xA9t\xC3\xA9/> end"},
        {"<a>\xEF\xBB\xBF</a>",           "<a> [\xEF\xBB\xBF] </a> end"},
        {"\xEF\xBB\xBF<a/>",              "<a/> end"},
    };
    // clang-format on
    run(cases);
}

// Comments, processing instructions and CDATA borders join the text around them, and a run that
// comes to no bytes gives no event. References are decoded within each piece and not across a
// seam: "&am" followed by a CDATA section with "p;" yields the five characters "&amp;". Texts are
// read here as C strings, so "x\0y" shows as [x], and a lone NUL shows as [], an event with an
// empty string, which is different from no event.
TEST(Tokenizer, EveryRunBetweenTagsIsOneText) {
    // clang-format off
    const Case cases[] = {
        {"<a></a>",                                  "<a> </a> end"},
        {"<a> \n\t</a>",                             "<a> [ \\n\\t] </a> end"},
        {"x<a/>y",                                   "[x] <a/> [y] end"},
        {"<a>x<b/>y</a>",                            "<a> [x] <b/> [y] </a> end"},
        {"<a>a<!--x-->b</a>",                        "<a> [ab] </a> end"},
        {"<a>a<!-- <b> -- - -->b</a>",               "<a> [ab] </a> end"},
        {"<a>a<!---->b</a>",                         "<a> [ab] </a> end"},
        {"<a>a<?pi x?>b</a>",                        "<a> [ab] </a> end"},
        {"<a>a<?pi ? > ?>b</a>",                     "<a> [ab] </a> end"},
        {"<a><!--x--></a>",                          "<a> </a> end"},
        {"<a><!--x--><?p?></a>",                     "<a> </a> end"},
        {"<a>a<![CDATA[<b>&amp;]]>c</a>",            "<a> [a<b>&amp;c] </a> end"},
        {"<a><![CDATA[x]]><![CDATA[y]]></a>",        "<a> [xy] </a> end"},
        {"<a><![CDATA[]]></a>",                      "<a> </a> end"},
        {"<a><![CDATA[]]]]></a>",                    "<a> []]] </a> end"},
        {"<a>]]></a>",                               "<a> []]>] </a> end"},
        {"<a>&am<![CDATA[p;]]></a>",                 "<a> [&amp;] </a> end"},
        {"<a>1<!--x-->&lt;<![CDATA[&]]>2</a>",       "<a> [1<&2] </a> end"},
        {"<?xml version=\"1.0\"?>\n<a/>\n",          "[\\n] <a/> [\\n] end"},
        {"<?xml version=\"1.0\"?><!--c--><a/>",      "<a/> end"},
        {"<a>x\0y</a>"sv,                            "<a> [x] </a> end"},
        {"\0<a/>"sv,                                 "[] <a/> end"},
        {"tail",                                     "[tail] end"},
    };
    // clang-format on
    run(cases);
}

// Decoding is done once: "&amp;lt;" becomes "&lt;" and stays that. The numbers test the borders of
// the UTF-8 lengths: 0x7FF takes two bytes, 0x800 three, 0x10000 four, and 1114111 is 0x10FFFF,
// the last code point. Names and the x are case-sensitive. Zero, control characters such as 1,
// surrogates, 0xFFFE and values above 0x10FFFF are left as written, as is a number too long for an
// integer, which must not wrap round to a valid one. None of these is an error.
TEST(Tokenizer, ReferencesAreDecodedToUtf8OrStayAsWritten) {
    // clang-format off
    const Case cases[] = {
        {"&lt;&gt;&amp;&apos;&quot;",      "[<>&'\"] end"},
        {"&#65;&#x42;&#x00043;&#0000068;", "[ABCD] end"},
        {"&#x41;&#xa;&#xA;",               "[A\\n\\n] end"},
        {"&#9;&#13;",                      "[\\t\\r] end"},
        {"&#xE9;",                         "[\xC3\xA9] end"},
        {"&#x7FF;&#x800;",                 "[\xDF\xBF\xE0\xA0\x80] end"},
        {"&#x20AC;",                       "[\xE2\x82\xAC] end"},
        {"&#xFFFD;&#x10000;",              "[\xEF\xBF\xBD\xF0\x90\x80\x80] end"},
        {"&#x1F600;&#1114111;",            "[\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF] end"},
        {"a&amp;&amp;b",                   "[a&&b] end"},
        {"&amp;lt;",                       "[&lt;] end"},
        // not decoded: unknown, invalid or unfinished references
        {"&foo;",                          "[&foo;] end"},
        {"&nbsp;",                         "[&nbsp;] end"},
        {"&LT;",                           "[&LT;] end"},
        {"&ampx;&am;&apost;&quo;&l;&g t;", "[&ampx;&am;&apost;&quo;&l;&g t;] end"},
        {"&amp",                           "[&amp] end"},
        {"&lt;&lt",                        "[<&lt] end"},
        {"&",                              "[&] end"},
        {"a & b",                          "[a & b] end"},
        {"&;",                             "[&;] end"},
        {"&#;",                            "[&#;] end"},
        {"&#x;",                           "[&#x;] end"},
        {"&#X41;",                         "[&#X41;] end"},
        {"&#12a;",                         "[&#12a;] end"},
        {"&#0;",                           "[&#0;] end"},
        {"&#x0;",                          "[&#x0;] end"},
        {"&#1;",                           "[&#1;] end"},
        {"&#xD800;&#xDFFF;",               "[&#xD800;&#xDFFF;] end"},
        {"&#xFFFE;",                       "[&#xFFFE;] end"},
        {"&#x110000;",                     "[&#x110000;] end"},
        {"&#99999999999999999999;",        "[&#99999999999999999999;] end"},
        {"&#x41",                          "[&#x41] end"},
        {"&#x41<a/>",                      "[&#x41] <a/> end"},
        {"&amp<a/>",                       "[&amp] <a/> end"},
    };
    // clang-format on
    run(cases);
}

// A CR LF pair or a lone CR becomes one newline, so "\r\r\n\n" gives three: the lone CR, the pair
// and the LF. The pair must be adjacent in the source: with a comment between them CR and LF count
// separately and give two. Attribute text keeps its line ends, and "&#13;" in the table above
// stays a CR because it was written as a reference.
TEST(Tokenizer, LineEndsInTextsBecomeNewlines) {
    // clang-format off
    const Case cases[] = {
        {"a\r\nb\rc\n",                         "[a\\nb\\nc\\n] end"},
        {"\r\r\n\n",                            "[\\n\\n\\n] end"},
        {"a\r<b/>",                             "[a\\n] <b/> end"},
        {"\r<!---->\n",                         "[\\n\\n] end"},
        {"<![CDATA[a\r\nb\r]]>",                "[a\\nb\\n] end"},
        {"&amp;\r\n&lt;",                       "[&\\n<] end"},
        {"<a x='\r\n'/>",                       "<a|x='\r\n'/> end"},
    };
    // clang-format on
    run(cases);
}

// To find the end of a declaration the tokenizer has to step over quoted strings, comments and
// processing instructions, since each may hold "]" or ">". In the entity case the value "]>" would
// otherwise end the DTD early and leave its remainder as text. The declared entity is not used:
// "&e;" comes out as written. A declaration in the middle of a text does not split it.
TEST(Tokenizer, DeclarationsArePassedOverAndNothingOfADtdIsExpanded) {
    // clang-format off
    const Case cases[] = {
        {"<!DOCTYPE a><a/>",                                      "<a/> end"},
        {"<!DOCTYPE a SYSTEM \"x>y\"><a/>",                       "<a/> end"},
        {"<!DOCTYPE a PUBLIC 'p>' \"s]\"><a/>",                   "<a/> end"},
        {"<!DOCTYPE a [<!ENTITY e \"]>\">]><a>&e;</a>",           "<a> [&e;] </a> end"},
        {"<!DOCTYPE a [<!ELEMENT a (#PCDATA)> <!ATTLIST a x CDATA 'v>'>]><a/>", "<a/> end"},
        {"<!DOCTYPE a [<!-- ]> ' \" --><?p ]>?>]><a/>",          "<a/> end"},
        {"<!DOCTYPE a [ <!ENTITY % p 'x'> %p; ]>\n<a/>",          "[\\n] <a/> end"},
        {"<a>x<!DOCTYPE b>y</a>",                                 "<a> [xy] </a> end"},
    };
    // clang-format on
    run(cases);
}

// Input that breaks off is named after the longest markup it could still become: "<!" is only a
// tag, "<!-" a comment, "<![CDA" a CDATA section, "<!DOC" a doctype. The opening characters cannot
// serve as the end as well, so "<!-->" and "<?>" are unfinished. Within a DTD the inner construct
// gives the error. A NUL in markup is reported as such even if the markup would close after it, as
// in "<!--\0-->". After an opening name only white space, "/" or ">" may follow; after a closing
// name, only white space and then ">".
TEST(Tokenizer, MalformedInputEndsWithZeroAndStaysThere) {
    // clang-format off
    const Case cases[] = {
        // cut off
        {"<",                            "error:tag"},
        {"<a",                           "error:tag"},
        {"<a ",                          "error:tag"},
        {"<a/",                          "error:tag"},
        {"<a b='>",                      "error:tag"},
        {"<a b=\"x\"",                   "error:tag"},
        {"</",                           "error:tag"},
        {"</a",                          "error:tag"},
        {"</a ",                         "error:tag"},
        {"<!",                           "error:tag"},
        {"<!-",                          "error:comment"},
        {"<!--",                         "error:comment"},
        {"<!--x--",                      "error:comment"},
        {"<!-->",                        "error:comment"},
        {"<![CDA",                       "error:cdata"},
        {"<![CDATA[x]]",                 "error:cdata"},
        {"<?",                           "error:pi"},
        {"<?xml version='1.0'?",         "error:pi"},
        {"<?>",                          "error:pi"},
        {"<!DOC",                        "error:doctype"},
        {"<!DOCTYPE a",                  "error:doctype"},
        {"<!DOCTYPE a [<!ENTITY e 'x'>", "error:doctype"},
        {"<!DOCTYPE a [ ]",              "error:doctype"},
        {"<!DOCTYPE a \">",              "error:doctype"},
        {"<!DOCTYPE a [<!-- ]>",         "error:comment"},
        {"<!DOCTYPE a [<? ]>",           "error:pi"},
        // NUL bytes in markup
        {"<\0>"sv,                       "error:nul"},
        {"<a\0>"sv,                      "error:nul"},
        {"<a \0>"sv,                     "error:nul"},
        {"<a b='\0'>"sv,                 "error:nul"},
        {"<a/\0>"sv,                     "error:nul"},
        {"</\0>"sv,                      "error:nul"},
        {"</a\0>"sv,                     "error:nul"},
        {"<!\0"sv,                       "error:nul"},
        {"<!-\0-->"sv,                   "error:nul"},
        {"<!--\0-->"sv,                  "error:nul"},
        {"<?\0?>"sv,                     "error:nul"},
        {"<!DOCTYPE\0>"sv,               "error:nul"},
        {"<!DOCTYPE a '\0'>"sv,          "error:nul"},
        // not a name, not a tag, not a declaration
        {"< a>",                         "error:name"},
        {"<>",                           "error:name"},
        {"<1a>",                         "error:name"},
        {"<-a>",                         "error:name"},
        {"<.a>",                         "error:name"},
        {"</ a>",                        "error:name"},
        {"</1>",                         "error:name"},
        {"<<a>",                         "error:name"},
        {"<=a>",                         "error:name"},
        {"<a<b>",                        "error:badtag"},
        {"<a/b>",                        "error:badtag"},
        {"<a\"x\">",                     "error:badtag"},
        {"<a=1>",                        "error:badtag"},
        {"</a b>",                       "error:badtag"},
        {"</a/>",                        "error:badtag"},
        {"<!x>",                         "error:markup"},
        {"<!doctype a>",                 "error:markup"},
        {"<![cdata[x]]>",                "error:markup"},
        {"<!-x-->",                      "error:markup"},
        // after good events; a text cut short by bad markup in it is not delivered, one
        // that a bad tag follows is
        {"<a>x</a><",                    "<a> [x] </a> error:tag"},
        {"<a>x<!--",                     "<a> error:comment"},
        {"<a>x<![CDATA[y",               "<a> error:cdata"},
        {"<a>x< b>",                     "<a> [x] error:name"},
    };
    // clang-format on
    run(cases);
}

// Skimming drops the texts but still parses what lies between the tags: "<b>" in a comment or
// "<c>" in a CDATA section must not come out as a tag, and an unfinished comment is still an
// error.
TEST(Tokenizer, SkimmingDeliversTagsOnly) {
    // clang-format off
    const Case cases[] = {
        {"<a>x<b/>y</a>",                               "<a> <b/> </a> end"},
        {"t<a>&lt;<!--<b>--><![CDATA[<c>]]><?p <d>?></a>", "<a> </a> end"},
        {"<!DOCTYPE a [<!ENTITY e '<x>'>]><a>&e;</a>",  "<a> </a> end"},
        {"<a>x<!--",                                    "<a> error:comment"},
        {"<a>tail",                                     "<a> end"},
    };
    // clang-format on
    run(cases, {.skim = true});
}

// Leaving out the attribute text must not shorten the scan of the tag. The '>' and "/>" in quotes
// are still passed over, and "<a k='/'/>" is an empty tag because of its last slash, not the
// quoted one.
TEST(Tokenizer, WithoutAnAttributeWordTagsStillEndRight) {
    // clang-format off
    const Case cases[] = {
        {"<a k='>' j=\"/>\">x</a>",                     "<a> [x] </a> end"},
        {"<a k='/'/><b/>",                              "<a/> <b/> end"},
    };
    // clang-format on
    run(cases, {.no_attrs = true});
}

TEST(Tokenizer, ControlWordSwitchesSkimmingPerCall) {
    const char xml[] = "<x>skipped<root>kept<a/></root>";
    fbuf_t *fb = fbuf_open_mem(xml, sizeof xml - 1);
    ASSERT_NE(fb, nullptr);
    int32_t event = 0, control = 1;
    char *name = nullptr;
    // As the reader seeks a root: 1 before each call; only 1 means skim.
    std::string seen;
    // Each call sets the control word back to 0, so a request to skim holds for one call and has
    // to be renewed at the bottom of the loop. The break at root skips that renewal, and "skipped"
    // never reaches seen.
    while (xml_input_match2(fb, 0, &event, &name, nullptr, &control, nullptr)) {
        EXPECT_EQ(control, 0);
        seen += vorex::test::event_text(event, name, nullptr) + " ";
        if (event == XML_EV_OPEN && std::string_view(name) == "root") break;
        control = 1;
    }
    control = 2;  // anything but 1 reads texts
    ASSERT_TRUE(xml_input_match2(fb, 0, &event, &name, nullptr, &control, nullptr));
    seen += vorex::test::event_text(event, name, nullptr);
    EXPECT_EQ(control, 0);
    EXPECT_EQ(seen, "<x> <root> [kept]");
    // A null control word reads texts too.
    ASSERT_TRUE(xml_input_match2(fb, 0, &event, &name, nullptr, nullptr, nullptr));
    // The next event after "kept" is <a/>, so the call with a null control word went on from where
    // the last one stopped.
    EXPECT_EQ(event, XML_EV_EMPTY);
    fbuf_close(fb);
}

TEST(Tokenizer, NullArgumentsAreSafe) {
    // A null handle ends at once, and the error query tells this apart from a normal end, which
    // gives XML_ERR_NONE.
    EXPECT_EQ(xml_input_match2(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(xml_input_error(nullptr), XML_ERR_NO_INPUT);
    const char xml[] = "<a b='c'>t</a>";
    fbuf_t *fb = fbuf_open_mem(xml, sizeof xml - 1);
    ASSERT_NE(fb, nullptr);
    int n = 0;
    while (xml_input_match2(fb, 0, nullptr, nullptr, nullptr, nullptr, nullptr)) ++n;
    // Open tag, text and closing tag. The events are the same when the caller takes none of the
    // results.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(xml_input_error(fb), XML_ERR_NONE);
    fbuf_close(fb);
    fbuf_close(nullptr);
}

TEST(Tokenizer, ErrorTextsAreFixedAndDistinct) {
    std::set<std::string> seen;
    // Walks the codes as one unbroken range, so it covers a new code only if that lies between
    // these two ends.
    for (int32_t code = XML_ERR_NONE; code <= XML_ERR_BAD_TAG; ++code) {
        const char *text = xml_error_text(code);
        ASSERT_NE(text, nullptr);
        // insert returns false in second when the text is already in the set, which means two
        // codes share it.
        EXPECT_TRUE(seen.insert(text).second) << "code " << code << " repeats " << text;
    }
    // Codes below and above the range get one common text, compared by content. It must differ
    // from all the known ones, or an unknown code would read like a real error.
    EXPECT_STREQ(xml_error_text(-1), xml_error_text(1000));
    EXPECT_EQ(seen.count(xml_error_text(-1)), 0u);
}
