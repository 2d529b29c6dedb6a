// The element reader against field maps of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/xml.h"

namespace {

// Filled by the trace handler during a read. It is never emptied by the handler, so a test clears
// it before a read whose events it compares.
std::string g_trace;
std::vector<std::string> g_syslog;

// An empty element shows up as "close" in the traces, so its handler receives the close code and
// not one of its own. Any code beyond the three would surface as "other".
const char *code_name(int32_t code) {
    switch (code) {
        case ELP_EVENT_OPEN: return "open";
        case ELP_EVENT_TEXT: return "text";
        case ELP_EVENT_CLOSE: return "close";
        default: return "other";
    }
}

// Appends "code:tag[text]" for every event it sees; the row's arg is its result.
int32_t trace(const field_map_t *row, elem_frame_t *frame) {
    if (!g_trace.empty()) g_trace += ' ';
    g_trace += std::string(code_name(frame->event)) + ":" + frame->tag;
    // Text and attributes are printed only when the frame has them. The frame keeps its text until
    // the element closes, so <a>x</a> gives "open:a text:a[x] close:a[x]".
    if (frame->text) g_trace += "[" + std::string(frame->text) + "]";
    if (frame->attrs) g_trace += "{" + std::string(frame->attrs) + "}";
    // A result other than 0 asks the reader to stop, which the two "stop" rows and "cstop" use to
    // test where that request is honoured.
    return static_cast<int32_t>(row->arg);
}

// Even with all four bits set, <a/> fires its row once, as a close.
constexpr uint32_t kAll = ELP_MASK_OPEN | ELP_MASK_TEXT | ELP_MASK_CLOSE | ELP_MASK_EMPTY;

// clang-format off
const field_map_t kTraceMap[] = {
    /* tag       offset  mask             handler  arg */
    { "root",    0,      kAll,            trace,   0 },
    { "a",       0,      kAll,            trace,   0 },
    { "b",       0,      kAll,            trace,   0 },
    { "stop",    0,      ELP_MASK_OPEN,   trace,   1 },
    { "stop",    0,      ELP_MASK_CLOSE,  trace,   0 },
    { "cstop",   0,      ELP_MASK_CLOSE,  trace,   1 },
    { nullptr,   0,      0,               nullptr, 0 },
};
// clang-format on

struct Case {
    const char *name;
    const char *xml;
    // 1 when the root element was closed or a handler stopped the read; 0 when the root was not
    // found, a close tag did not match, or the input ended or broke off inside the root.
    int32_t result;
    // The exact events in order; the empty text means that no handler ran.
    const char *trace;
};

// The depth counts the elements below the root: nested(2) is <root><a><a></a></a></root>.
std::string nested(int depth) {
    std::string s = "<root>";
    for (int i = 0; i < depth; ++i) s += "<a>";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s + "</root>";
}

}  // namespace

// The system log is interposed: the library's syslog call lands here.
extern "C" __attribute__((visibility("default"))) void syslog(int priority, const char *fmt, ...) {
    // Longer messages are cut to 511 characters, since vsnprintf keeps room for the terminator.
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // Stored as "priority:text" and not passed on to the real log. Messages pile up across tests,
    // hence the clear before each check.
    g_syslog.push_back(std::to_string(priority) + ":" + buf);
}

// The stop rows differ by event. A 1 from an open handler ends the read at once, so the element's
// text and close never arrive, and a 1 from an empty element does the same. After a real close tag
// the 1 is ignored and the next element is still read.
TEST(ElementReader, EventsReachRowsAsTheReaderFramesThem) {
    // clang-format off
    const Case cases[] = {
        {"root as empty element is not found", "<root/>",                                  0, ""},
        {"no root at all",                     "<x><a/></x>",                              0, ""},
        {"root rows never fire",               "<root>t<a/></root>",                      1, "close:a"},
        {"root inside others; rest unread",    "<x><root><a>1</a></root><root><a>2</a></root></x>",
                                                                                          1, "open:a text:a[1] close:a[1]"},
        {"attributes reach open and close",    "<root><a k=\"v\">x</a></root>",            1, "open:a{k=\"v\"} text:a[x]{k=\"v\"} close:a[x]{k=\"v\"}"},
        {"empty element: close rows only",     "<root><a x/></root>",                      1, "close:a{x}"},
        {"any close at root level ends",       "<root><a></a></zzz><b/></root>",           1, "open:a close:a"},
        {"mismatch ends with 0",               "<root><a></b></a></root>",                 0, "open:a"},
        {"nameless close is not compared",     "<root><a>x</></root>",                     1, "open:a text:a[x] close:a[x]"},
        {"unknown elements are framed",        "<root><zz><a/></zz></root>",               1, "close:a"},
        {"unknown elements are checked",       "<root><zz><a/></yy></root>",               0, "close:a"},
        {"the last text event wins",           "<root><a>x<b/>y</a></root>",               1, "open:a text:a[x] close:b text:a[y] close:a[y]"},
        {"open handler stops the read",        "<root><stop>s</stop><a/></root>",          1, "open:stop"},
        {"empty element skips the open row",   "<root><stop/><a/></root>",                 1, "close:stop close:a"},
        {"close handler cannot stop",          "<root><cstop></cstop><a/></root>",         1, "close:cstop close:a"},
        {"empty element handler can stop",     "<root><cstop/><a/></root>",                1, "close:cstop"},
        {"input ends inside the root",         "<root><a>x</a>",                           0, "open:a text:a[x] close:a[x]"},
        {"malformed input inside the root",    "<root><a>x</a><",                          0, "open:a text:a[x] close:a[x]"},
    };
    // clang-format on
    vorex::test::TempTree tree;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tree.write("f.xml", c.xml);
        // Handlers append, so without this each case would also see the events of the earlier
        // ones.
        g_trace.clear();
        EXPECT_EQ(dct_parse_xml(tree.path("f.xml").c_str(), "root", kTraceMap), c.result);
        EXPECT_EQ(g_trace, c.trace);
    }
}

TEST(ElementReader, MismatchIsLoggedAtErrorPriority) {
    vorex::test::TempTree tree;
    tree.write("f.xml", "<root><a></b></root>");
    g_syslog.clear();
    EXPECT_EQ(dct_parse_xml(tree.path("f.xml").c_str(), "root", kTraceMap), 0);
    // Must hold before the first entry is read, and shows that one mismatch is logged once. The
    // message names the close tag that was found, b, not the open element a.
    ASSERT_EQ(g_syslog.size(), 1u);
    EXPECT_EQ(g_syslog[0], std::to_string(LOG_ERR) + ":Mismatched close tag b");
}

// The limit counts elements below the root, so 17 nested ones pass. The 18th ends the read with 0
// as it opens, and unlike a mismatch this leaves nothing in the log.
TEST(ElementReader, SeventeenLevelsBelowTheRootAndNoMore) {
    vorex::test::TempTree tree;
    tree.write("ok.xml", nested(17));
    tree.write("deep.xml", nested(18));
    g_syslog.clear();
    EXPECT_EQ(dct_parse_xml(tree.path("ok.xml").c_str(), "root", kTraceMap), 1);
    // The first read left close events behind, which would spoil the search for "close" below.
    g_trace.clear();
    EXPECT_EQ(dct_parse_xml(tree.path("deep.xml").c_str(), "root", kTraceMap), 0);
    EXPECT_EQ(g_trace.find("close"), std::string::npos) << "the read ends before any element closes";
    EXPECT_TRUE(g_syslog.empty());
}

// A path that cannot be opened and a null path both give the same 0 as a file without the root.
TEST(ElementReader, MissingFileAndNullArguments) {
    EXPECT_EQ(dct_parse_xml("/nonexistent/f.xml", "root", kTraceMap), 0);
    EXPECT_EQ(dct_parse_xml(nullptr, "root", kTraceMap), 0);
}

TEST(ElementReader, AFifoWithoutWriterReadsAsEmpty) {
    // Nobody writes to it: opening must not wait for a writer.
    vorex::test::in_child([] {
        vorex::test::TempTree tree;
        const std::string fifo = tree.path("f.xml");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // If the open did wait for a writer, SIGALRM would end the process after ten seconds
        // instead of letting the test hang.
        alarm(10);
        g_trace.clear();
        EXPECT_EQ(dct_parse_xml(fifo.c_str(), "root", kTraceMap), 0);
        EXPECT_EQ(g_trace, "");
        // Cancels the pending alarm once the read has returned.
        alarm(0);
    });
}

namespace {
// Serves only as a recognisable pointer. It supplies no data, so the successful read below shows
// that the reader uses a get method of its own meanwhile.
char *custom_get(fbuf_t *, size_t *) { return nullptr; }
}  // namespace

TEST(ElementReader, PutsBackTheGetMethodItFound) {
    vorex::test::TempTree tree;
    tree.write("f.xml", "<root><a/></root>");
    xml_get_method_t before = xml_set_get_method(custom_get);
    EXPECT_EQ(dct_parse_xml(tree.path("f.xml").c_str(), "root", kTraceMap), 1);
    // Setting a method returns the one it replaces, so this line both checks that the stub is back
    // in place and restores the method from before the test.
    EXPECT_EQ(xml_set_get_method(before), custom_get);
}

namespace {

// The target of the value parsers, which reach the fields by byte offset. The two strings are
// released with std::free, so each holds either null or memory from the C allocator.
struct Rec {
    char *name;
    char *note;
    int32_t num;
    uint32_t flags;
};
Rec g_recs[8];
int g_nrec;
// Filled through its own address in the row's arg instead of an offset, so <default> works outside
// any <rec>.
char *g_default;

int32_t rec_open(const field_map_t *, elem_frame_t *frame) {
    // With all eight slots taken the read is stopped, before the index could run past the array.
    if (g_nrec == 8) return 1;
    // Hangs the record on the frame of <rec>. Elements inside it find the record from there, and
    // their row's offset picks the field.
    frame->usr_data = &g_recs[g_nrec++];
    return 0;
}

#define AT(field) uint32_t(offsetof(Rec, field))
// clang-format off
const field_map_t kRecMap[] = {
    /* tag        offset       mask             handler        arg */
    { "rec",      0,           ELP_MASK_OPEN,   rec_open,      0 },
    { "name",     AT(name),    ELP_MASK_CLOSE,  parse_string,  0 },
    { "note",     AT(note),    ELP_MASK_CLOSE,  parse_string,  0 },
    { "num",      AT(num),     ELP_MASK_CLOSE,  parse_int,     0 },
    { "fa",       AT(flags),   ELP_MASK_CLOSE,  parse_flags,   0x1 },
    { "fb",       AT(flags),   ELP_MASK_CLOSE,  parse_flags,   0x4 },
    { "default",  0,           ELP_MASK_CLOSE,  parse_gstring, uintptr_t(&g_default) },
    { nullptr,    0,           0,               nullptr,       0 },
};
// clang-format on
#undef AT

// Frees the strings before blanking each record. Null pointers are fine for std::free, so it also
// works on the untouched, zeroed array at the first call.
void reset_recs() {
    for (Rec &r : g_recs) {
        std::free(r.name);
        std::free(r.note);
        r = Rec{};
    }
    g_nrec = 0;
    std::free(g_default);
    g_default = nullptr;
}

}  // namespace

// The first <num> lies two unknown elements deep and still reaches its <rec>. The <name> and <num>
// after the last </rec> have no record around them and must change nothing.
TEST(ElementReader, ValueParsersFillTheNearestRecord) {
    vorex::test::TempTree tree;
    tree.write("f.xml",
               "<doc><t><default> /usr/sbin/ </default>"
               "<rec><name>  pd \n</name><x><y><num>12abc</num></y></x><fa>ignored text</fa><fb/>"
               "<note>first</note><note>second</note><note/></rec>"
               "<rec><name> </name><num>-7</num><fa/><fa/></rec>"
               "<name>outside</name><num>5</num></t></doc>");
    reset_recs();
    ASSERT_EQ(dct_parse_xml(tree.path("f.xml").c_str(), "t", kRecMap), 1);
    // Checked before the records are looked at; two means that only <rec> elements take a slot.
    ASSERT_EQ(g_nrec, 2);
    EXPECT_STREQ(g_recs[0].name, "pd");
    // The number is read up to the first character that does not fit, so "12abc" gives 12.
    EXPECT_EQ(g_recs[0].num, 12);
    // 0x1 from <fa> and 0x4 from the empty <fb/> combine to 0x5; the text inside <fa> plays no
    // part.
    EXPECT_EQ(g_recs[0].flags, 0x5u);
    EXPECT_STREQ(g_recs[0].note, "second") << "a second element wins, an empty one keeps it";
    EXPECT_STREQ(g_recs[1].name, "") << "white space only stores the empty text";
    // Still -7, so the 5 outside the record did not overwrite it.
    EXPECT_EQ(g_recs[1].num, -7);
    // Two <fa/> leave 0x1, since the bit is set and not added up.
    EXPECT_EQ(g_recs[1].flags, 0x1u);
    EXPECT_STREQ(g_default, "/usr/sbin/");
    // Releases the strings of this read, which nothing else would free.
    reset_recs();
}
