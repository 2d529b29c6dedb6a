// References in texts, decoded to UTF-8 in place. A reference is never longer
// in UTF-8 than as written ("&#9;" is 4 bytes for 1, "&#65536;" 8 for 4), so
// the text only shrinks and the gaps close with memmove.
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "xml_internal.h"
#include "xml_scan.h"

namespace vorex::platform::xml {

namespace {

struct Predefined {
    std::string_view name;  // between '&' and ';'
    char value;
};

// clang-format off
constexpr Predefined kPredefined[] = {
    /* name     value */
    { "lt",     '<'  },
    { "gt",     '>'  },
    { "amp",    '&'  },
    { "apos",   '\'' },
    { "quot",   '"'  },
};
// clang-format on

constexpr ptrdiff_t kLongestPredefined = 4;

// A predefined name's bytes and its length in one word, compared at once.
constexpr uint64_t predefined_key(std::string_view name) {
    uint64_t key = uint64_t(name.size()) << 32;
    for (size_t i = 0; i < name.size(); ++i) key |= uint64_t(static_cast<unsigned char>(name[i])) << (8 * i);
    return key;
}

static_assert(predefined_key("amp") == (3ull << 32 | 'p' << 16 | 'm' << 8 | 'a'));

constexpr auto kPredefinedKeys = [] {
    std::array<uint64_t, std::size(kPredefined)> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = predefined_key(kPredefined[i].name);
    return keys;
}();

constexpr uint32_t kNoChar = 0x110000;  // above every code point

// A code point that XML allows in a document (no NUL, no stray control
// characters, no surrogates, nothing past the last plane).
constexpr bool is_xml_char(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

char *put_utf8(char *to, uint32_t c) {
    if (c < 0x80) {
        *to++ = char(c);
    } else if (c < 0x800) {
        *to++ = char(0xC0 | (c >> 6));
        *to++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *to++ = char(0xE0 | (c >> 12));
        *to++ = char(0x80 | ((c >> 6) & 0x3F));
        *to++ = char(0x80 | (c & 0x3F));
    } else {
        *to++ = char(0xF0 | (c >> 18));
        *to++ = char(0x80 | ((c >> 12) & 0x3F));
        *to++ = char(0x80 | ((c >> 6) & 0x3F));
        *to++ = char(0x80 | (c & 0x3F));
    }
    return to;
}

int digit_value(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The reference at amp ('&'), decoded at `to`. Returns the byte after its ';'
// and moves `to` on, or null when it is no reference that we decode (it then
// stays as written).
const char *decode_reference(const char *amp, const char *stop, char *&to) {
    const char *p = amp + 1;
    if (p < stop && *p == '#') {
        ++p;
        bool hex = p < stop && *p == 'x';
        if (hex) ++p;
        uint32_t value = 0;
        const char *digits = p;
        for (int d; p < stop && (d = digit_value(*p, hex)) >= 0; ++p) {
            value = value * (hex ? 16 : 10) + uint32_t(d);
            if (value >= kNoChar) value = kNoChar;  // saturates: leading zeros may be many
        }
        if (p == digits || p == stop || *p != ';' || !is_xml_char(value)) return nullptr;
        to = put_utf8(to, value);
        return p + 1;
    }
    // The name up to its ';', as a key; no predefined name is longer.
    const char *semi = p;
    uint64_t key = 0;
    while (semi < stop && *semi != ';' && semi - p < kLongestPredefined) {
        key |= uint64_t(static_cast<unsigned char>(*semi)) << (8 * (semi - p));
        ++semi;
    }
    if (semi == stop || *semi != ';') return nullptr;
    key |= uint64_t(semi - p) << 32;
    for (size_t i = 0; i < kPredefinedKeys.size(); ++i) {
        if (kPredefinedKeys[i] == key) {
            *to++ = kPredefined[i].value;
            return semi + 1;
        }
    }
    return nullptr;
}

// Moves [from, stop) down to `to`; the two may overlap.
char *move_down(char *to, const char *from, const char *stop) {
    size_t n = size_t(stop - from);
    if (to != from && n != 0) std::memmove(to, from, n);
    return to + n;
}

// The next '&' (or, when folding, '\r') in [from, stop), else stop.
const char *next_special(const char *from, const char *stop, bool fold_cr) {
    if (!fold_cr) {
        const void *amp = std::memchr(from, '&', size_t(stop - from));
        return amp ? static_cast<const char *>(amp) : stop;
    }
    // A text holds no '<' before its stop, so the first stop byte is one of these.
    return find_content_stop<true>(from, stop);
}

// A '\r' at p: "\r\n" gives the '\n' that follows, a lone '\r' becomes '\n'.
const char *fold_line_end(const char *p, const char *stop, char *&to) {
    if (p + 1 < stop && p[1] == '\n') return p + 1;
    *to++ = '\n';
    return p + 1;
}

}  // namespace

char *decode_text(char *to, const char *from, const char *stop, bool fold_cr) noexcept {
    return decode_text(to, from, next_special(from, stop, fold_cr), stop, fold_cr);
}

char *decode_text(char *to, const char *from, const char *special, const char *stop, bool fold_cr) noexcept {
    for (;;) {
        to = move_down(to, from, special);
        if (special == stop) return to;
        if (*special == '\r') {
            from = fold_line_end(special, stop, to);
        } else if (const char *after = decode_reference(special, stop, to)) {
            from = after;
        } else {
            *to++ = '&';  // stays as written
            from = special + 1;
        }
        special = next_special(from, stop, fold_cr);
    }
}

char *copy_cdata(char *to, const char *from, const char *stop) noexcept {
    for (;;) {
        const void *cr = std::memchr(from, '\r', size_t(stop - from));
        const char *special = cr ? static_cast<const char *>(cr) : stop;
        to = move_down(to, from, special);
        if (special == stop) return to;
        from = fold_line_end(special, stop, to);
    }
}

}  // namespace vorex::platform::xml
