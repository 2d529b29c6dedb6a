// State of an XML input handle and the pieces of the tokenizer that several
// files share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vorex/platform/xml.h"

namespace vorex::platform::xml {

enum class Stage : uint8_t { fresh, reading, done };

}  // namespace vorex::platform::xml

// One allocation: this header, then the handle's own input bytes and a NUL.
struct fbuf {
    // Own input (the bytes fbuf_open read), as fbuf_get_xml hands it out.
    size_t own_len;

    // Input being read, from the get method; end points at its NUL sentinel.
    char *input;
    char *end;
    // Next byte to read; while a tag is pending, the byte after its '<' (which
    // the NUL of the text before it may have overwritten).
    char *cur;
    const char *event_at;  // start of the last event, or where reading stopped

    int32_t error;
    vorex::platform::xml::Stage stage;
    bool tag_pending;  // a tag is still to be read at cur
    bool track;        // positions were asked for

    // Positions: a copy of the input as it was, since the buffer is changed
    // in place; newlines are counted forward from the last answer.
    char *pristine;
    mutable size_t counted;     // bytes of pristine counted so far
    mutable size_t line_start;  // offset of the line that holds offset counted
    mutable uint32_t line;      // its 1-based number

    char *own() { return reinterpret_cast<char *>(this + 1); }
};

namespace vorex::platform::xml {

// Byte classes. NUL is only in kAttrStop, so a scan that runs while a class
// holds (or up to a kAttrStop byte) ends at the sentinel without a bounds test.
enum : uint8_t {
    kSpace = 1,      // white space of XML
    kNameStart = 2,  // may begin a name (bytes 0x80-0xFF: UTF-8 of a name)
    kName = 4,       // may continue a name
    kAttrStop = 8,   // ends a run of attribute text: quote, '>' or NUL
    kTextStop = 16,  // needs care in a text: '&' or '\r'
    kMarkup = 32,    // '<'
};

constexpr std::array<uint8_t, 256> make_byte_classes() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        uint8_t v = 0;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') v |= kSpace;
        bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (alpha || c == '_' || c == ':' || c >= 0x80) v |= kNameStart | kName;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') v |= kName;
        if (c == '"' || c == '\'' || c == '>' || c == 0) v |= kAttrStop;
        if (c == '&' || c == '\r') v |= kTextStop;
        if (c == '<') v |= kMarkup;
        t[size_t(c)] = v;
    }
    return t;
}

inline constexpr std::array<uint8_t, 256> kByteClass = make_byte_classes();

inline uint8_t byte_class(char c) { return kByteClass[static_cast<unsigned char>(c)]; }

static_assert(kByteClass[0] == kAttrStop);
static_assert(kByteClass['>'] == kAttrStop && kByteClass['<'] == kMarkup);

// Copies text [from, stop) down to `to` (to <= from), decoding the predefined
// entities and numeric character references, and folding "\r\n" and "\r" to
// "\n" when fold_cr. Returns the end of what it wrote, never past stop.
char *decode_text(char *to, const char *from, const char *stop, bool fold_cr) noexcept;

// The same when the caller's scan has found the first '&' (or, when fold_cr,
// '\r') in [from, stop) already: special, or stop when there is none.
char *decode_text(char *to, const char *from, const char *special, const char *stop, bool fold_cr) noexcept;

// The same for CDATA content: only line ends are folded, always.
char *copy_cdata(char *to, const char *from, const char *stop) noexcept;

// Where reading failed: the handle keeps the code and the place.
inline bool fail(fbuf *fb, int32_t code, const char *at) noexcept {
    fb->error = code;
    fb->event_at = at;
    fb->stage = Stage::done;
    return false;
}

// A NUL met inside markup: the sentinel means the construct was cut off.
inline bool fail_at_nul(fbuf *fb, const char *nul, int32_t unterminated,
                        const char *start) noexcept {
    return nul == fb->end ? fail(fb, unterminated, start) : fail(fb, XML_ERR_NUL_IN_MARKUP, nul);
}

xml_get_method_t current_get_method() noexcept;

// Markup in content other than a tag, passed over.
enum class Construct : uint8_t { tag, comment, pi, cdata, doctype };

struct Passed {
    Construct kind;
    const char *content;  // CDATA content [content, content_end)
    const char *content_end;
};

// What the '<' at lt begins, and the byte after it when it is no tag (lt itself
// for a tag). Null when the markup is bad or cut off: the handle has failed.
const char *pass_markup(fbuf *fb, const char *lt, Passed &passed) noexcept;

}  // namespace vorex::platform::xml
