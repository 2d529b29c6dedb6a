// The pull tokenizer behind xml_input_match2. It works in place in the
// handle's buffer: names and texts end with a NUL written over the byte after
// them, and a text that loses bytes (references, markup cut out of it) is
// closed up with memmove. Nothing is allocated per event, and no call recurses.
#include <cstdlib>
#include <cstring>

#include "xml_internal.h"
#include "xml_scan.h"

namespace vorex::platform::xml {

namespace {

struct Event {
    int32_t code;
    char *name;
    char *attrs;
};

bool take_input(fbuf *fb) {
    xml_get_method_t method = current_get_method();
    size_t len = 0;
    char *input = method ? method(fb, &len) : nullptr;
    if (!input) return fail(fb, XML_ERR_NO_INPUT, nullptr);
    fb->input = input;
    fb->end = input + len;
    fb->cur = input;
    fb->event_at = input;
    if (fb->track) {
        fb->pristine = static_cast<char *>(std::malloc(len + 1));
        if (fb->pristine) std::memcpy(fb->pristine, input, len + 1);
    }
    if (len >= 3 && std::memcmp(input, "\xEF\xBB\xBF", 3) == 0) fb->cur += 3;
    fb->stage = Stage::reading;
    return true;
}

// A tag that stops being one at p: cut short when p is the end of the input
// (or a NUL), else malformed with code.
bool fail_in_tag(fbuf *fb, const char *p, int32_t code, const char *lt) {
    return *p == '\0' ? fail_at_nul(fb, p, XML_ERR_UNTERMINATED_TAG, lt) : fail(fb, code, p);
}

// The end of the name that starts at p, or null when no name starts there.
char *name_end(char *p, const char *end) {
    if (!(byte_class(*p) & kNameStart)) return nullptr;
    return skip_name_bytes(p + 1, end);
}

// The pending tag; fb->cur is just past its '<'.
bool read_tag(fbuf *fb, Event &ev) {
    char *lt = fb->cur - 1;
    char *p = fb->cur;
    fb->event_at = lt;
    if (*p == '/') {
        ++p;
        ev.code = XML_EV_CLOSE;
        ev.attrs = nullptr;
        if (*p == '>') {
            ev.name = nullptr;
            fb->cur = p + 1;
            return true;
        }
        char *name = p;
        char *end = name_end(p, fb->end);
        if (!end) return fail_in_tag(fb, p, XML_ERR_BAD_NAME, lt);
        p = end;
        while (byte_class(*p) & kSpace) ++p;
        if (*p != '>') return fail_in_tag(fb, p, XML_ERR_BAD_TAG, lt);
        *end = '\0';
        ev.name = name;
        fb->cur = p + 1;
        return true;
    }

    char *name = p;
    p = name_end(p, fb->end);
    if (!p) return fail_in_tag(fb, name, XML_ERR_BAD_NAME, lt);
    ev.name = name;
    ev.attrs = nullptr;
    if (*p == '>') {
        *p = '\0';
        ev.code = XML_EV_OPEN;
        fb->cur = p + 1;
        return true;
    }
    if (*p == '/') {
        if (p[1] == '\0') return fail_in_tag(fb, p + 1, XML_ERR_BAD_TAG, lt);
        if (p[1] != '>') return fail(fb, XML_ERR_BAD_TAG, p);
        *p = '\0';
        ev.code = XML_EV_EMPTY;
        fb->cur = p + 2;
        return true;
    }
    if (!(byte_class(*p) & kSpace)) return fail_in_tag(fb, p, XML_ERR_BAD_TAG, lt);
    *p++ = '\0';  // ends the name; the attribute text starts after it
    while (byte_class(*p) & kSpace) ++p;
    char *attrs = p;
    // Up to the '>' that no quote holds.
    for (;;) {
        while (!(byte_class(*p) & kAttrStop)) ++p;
        char c = *p;
        if (c == '>') break;
        if (c == '\0') return fail_at_nul(fb, p, XML_ERR_UNTERMINATED_TAG, lt);
        char *close = strchrnul(p + 1, c);
        if (*close == '\0') return fail_at_nul(fb, close, XML_ERR_UNTERMINATED_TAG, lt);
        p = close + 1;
    }
    char *gt = p;
    char *attrs_end = gt;
    ev.code = XML_EV_OPEN;
    if (attrs_end > attrs && attrs_end[-1] == '/') {
        ev.code = XML_EV_EMPTY;
        --attrs_end;
    }
    while (attrs_end > attrs && byte_class(attrs_end[-1]) & kSpace) --attrs_end;
    if (attrs_end > attrs) {
        *attrs_end = '\0';
        ev.attrs = attrs;
    }
    fb->cur = gt + 1;
    return true;
}

// Reads the run of content from fb->cur up to the next tag or the end. With
// Skim the run is only passed over; otherwise it becomes the text, decoded and
// closed up in place at its start. Returns false when the handle failed.
template <bool Skim>
bool read_content(fbuf *fb, Event &ev, bool &have_text) {
    char *start = fb->cur;
    char *to = start;
    const char *first = nullptr;  // first character of the text, for positions
    const char *from = start;
    const char *end = fb->end;
    for (;;) {
        // A run without '&' or '\r' before its '<' is moved as it stands;
        // skimming looks only for the '<'.
        const char *p = find_content_stop<!Skim>(from, end);
        const char *lt;
        bool plain = false;  // no byte to decode in [from, lt)
        if (p == end || *p == '<') {
            lt = p;
            plain = true;
        } else {
            lt = find_lt(p, end);
        }
        if (!Skim && lt != from) {
            if (!first) first = from;
            if (plain) {
                const size_t n = size_t(lt - from);
                if (to != from) std::memmove(to, from, n);
                to += n;
            } else {
                to = decode_text(to, from, p, lt, true);
            }
        }
        if (lt == end) {
            fb->cur = fb->end;
            break;
        }
        // A tag is the common case and needs no call.
        Passed passed{};
        const char *after = lt[1] != '?' && lt[1] != '!' ? lt : pass_markup(fb, lt, passed);
        if (!after) return false;
        if (passed.kind == Construct::tag) {
            fb->cur = const_cast<char *>(lt) + 1;
            fb->tag_pending = true;
            break;
        }
        if (!Skim && passed.kind == Construct::cdata && passed.content != passed.content_end) {
            if (!first) first = passed.content;
            to = copy_cdata(to, passed.content, passed.content_end);
        }
        from = after;
    }
    have_text = !Skim && to != start;
    if (have_text) {
        *to = '\0';  // at most over the '<' of the tag that follows
        ev.code = XML_EV_TEXT;
        ev.name = start;
        ev.attrs = nullptr;
        fb->event_at = first;
    }
    return true;
}

[[gnu::noinline]] bool next_event(fbuf *fb, bool skim, Event &ev) {
    for (;;) {
        if (fb->tag_pending) {
            fb->tag_pending = false;
            return read_tag(fb, ev);
        }
        if (fb->cur == fb->end) {
            fb->event_at = fb->end;
            fb->error = XML_ERR_NONE;
            fb->stage = Stage::done;
            return false;
        }
        bool have_text = false;
        if (!(skim ? read_content<true>(fb, ev, have_text)
                   : read_content<false>(fb, ev, have_text)))
            return false;
        if (have_text) return true;
    }
}

// The shapes nearly every tag has, "<name>", "</name>" and "<name/>"; any
// other tag is left to read_tag, untouched but for event_at, which read_tag
// sets alike.
[[gnu::always_inline]] inline bool read_plain_tag(fbuf *fb, Event &ev) {
    char *p = fb->cur;
    fb->event_at = p - 1;  // its '<'; the general reader sets the same
    const bool close = *p == '/';
    char *end = plain_tag_name_end(p, close, fb->end);
    if (!end) return false;
    if (*end == '>') [[likely]] {
        ev.code = close ? XML_EV_CLOSE : XML_EV_OPEN;
        fb->cur = end + 1;
    } else if (!close && *end == '/' && end[1] == '>') {
        ev.code = XML_EV_EMPTY;
        fb->cur = end + 2;
    } else {
        return false;
    }
    *end = '\0';
    ev.name = p + close;
    ev.attrs = nullptr;
    fb->tag_pending = false;
    return true;
}

// The next event when it is a plain tag or a text without references, line
// ends to fold or markup other than the tag after it (when skimming, the plain
// tag after any text): nearly every event.
// False otherwise, for next_event, with the handle as read_plain_tag leaves
// it. Kept small, so that the common call keeps to few registers.
[[gnu::always_inline]] inline bool next_plain_event(fbuf *fb, bool skim, Event &ev) {
    // A tag is pending only while the handle reads.
    if (fb->tag_pending) return read_plain_tag(fb, ev);
    if (fb->stage != Stage::reading) return false;
    char *start = fb->cur;
    // Skimming looks only for the '<'. At the end, p is the sentinel: no '<'.
    char *p = const_cast<char *>(skim ? find_lt(start, fb->end) : find_content_stop<true>(start, fb->end));
    if (*p != '<' || p[1] == '?' || p[1] == '!') return false;
    fb->cur = p + 1;
    fb->tag_pending = true;
    if (skim || p == start) return read_plain_tag(fb, ev);
    *p = '\0';  // over the '<' of the tag that follows
    ev.code = XML_EV_TEXT;
    ev.name = start;
    ev.attrs = nullptr;
    fb->event_at = start;
    return true;
}

}  // namespace

}  // namespace vorex::platform::xml

using namespace vorex::platform::xml;

#if defined(__clang__)
#define VOREX_NO_IPA  // clang has no noipa; there only noinline holds
#else
#define VOREX_NO_IPA gnu::noipa,
#endif

namespace {

// Every call that the plain path does not take: the start of the input, the
// end of it, failures, skimmed content and the general readers.
// Its parameters are the exported function's first six, in their registers,
// and noipa keeps them so: the tail call from there moves no register. The
// flags, which no reader uses, are passed as 0, so the plain path may use
// their register.
[[VOREX_NO_IPA gnu::noinline]] int32_t match_in_general(fbuf_t *fb, int32_t, int32_t *event, char **name, char **attrs,
                                                       int32_t *control) {
    if (!fb) return 0;
    if (fb->stage == Stage::fresh && !take_input(fb)) return 0;
    if (fb->stage != Stage::reading) return 0;
    Event ev{};
    if (!next_event(fb, control && *control == 1, ev)) return 0;
    if (event) *event = ev.code;
    if (name) *name = ev.name;
    if (attrs) *attrs = ev.attrs;
    if (control) *control = 0;
    return 1;
}

}  // namespace

// The plain path calls nothing, so the common call needs no frame of its own;
// everything else goes on to match_in_general. Readers pass the event, name
// and control words (the attributes may be left out), so the plain path takes
// only such calls and stores without a test.
int32_t xml_input_match2(fbuf_t *fb, [[maybe_unused]] int32_t flags, int32_t *event, char **name,
                         char **attrs, int32_t *control, [[maybe_unused]] void *reserved) {
    Event ev;
    if (fb && event && name && control && next_plain_event(fb, *control == 1, ev)) [[likely]] {
        *event = ev.code;
        *name = ev.name;
        if (attrs) *attrs = ev.attrs;
        *control = 0;
        return 1;
    }
    return match_in_general(fb, 0, event, name, attrs, control);
}

// The tokenizer itself, whatever a program defines under its exported name.
extern "C" [[gnu::visibility("hidden")]] int32_t vorex_own_input_match2(fbuf_t *, int32_t, int32_t *, char **, char **,
                                                                      int32_t *, void *)
    __attribute__((alias("xml_input_match2")));

int32_t xml_input_texts_last(xml_input_match_t match) { return match == &vorex_own_input_match2 ? 1 : 0; }
