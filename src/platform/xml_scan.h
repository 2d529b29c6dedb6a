// The scans of the tokenizer's two hot loops, 16 bytes at a time where the
// processor has SSE2 and the bytes lie inside the input; a byte loop over the
// byte classes for the rest. Both give the same answer as the byte loop, but
// for the plain path's scans, which may give up on input that the general
// reader then takes.
#pragma once

#include <cstdint>
#include <cstring>

#include "xml_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorex::platform::xml {

#if defined(__SSE2__)
// Bit i set: byte i of v continues a name (kName: letters, digits, "-._:" and
// the bytes 0x80-0xFF of UTF-8). A range [lo, lo + n) is tested in one signed
// compare after moving lo to -128; the bytes 0x80-0xFF are taken by their sign
// bits, ORed into the class mask before the one movemask.
inline unsigned name_bytes(__m128i v) {
    // v | 0x20 puts 'A'-'Z' onto 'a'-'z'; no other byte lands there.
    const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i alpha = _mm_cmplt_epi8(_mm_add_epi8(folded, _mm_set1_epi8(char(0x80 - 'a'))),
                                         _mm_set1_epi8(char(-128 + 26)));
    // '-' '.' '/' '0'-'9' ':' but '/'.
    const __m128i run = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')),
                                         _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(char(0x80 - '-'))),
                                                        _mm_set1_epi8(char(-128 + (':' - '-' + 1)))));
    const __m128i any = _mm_or_si128(_mm_or_si128(alpha, run), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(any, v)));
}
#endif

// The first byte at or after p that does not continue a name; end is the
// input's NUL sentinel, which never does.
inline char *skip_name_bytes(char *p, const char *end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const unsigned other = ~name_bytes(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))) & 0xFFFFu;
        if (other) return p + __builtin_ctz(other);
        p += 16;
    }
#else
    (void)end;
#endif
    while (byte_class(*p) & kName) ++p;
    return p;
}

#if defined(__SSE2__)
// The bytes that the plain path takes into a tag's name, letters, digits and
// '-' (every name of a definition file), and the letters alone, which may
// begin one. Any other name byte ('.', '_', ':', UTF-8) stops the plain path
// and leaves the tag to the general reader, which knows them all; fewer
// classes make the common scan shorter.
struct PlainNameBits {
    unsigned letters;
    unsigned name;
};

inline PlainNameBits plain_name_bytes(__m128i v) {
    const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i alpha = _mm_cmplt_epi8(_mm_add_epi8(folded, _mm_set1_epi8(char(0x80 - 'a'))),
                                         _mm_set1_epi8(char(-128 + 26)));
    const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(char(0x80 - '0'))),
                                         _mm_set1_epi8(char(-128 + 10)));
    const __m128i dash = _mm_cmpeq_epi8(v, _mm_set1_epi8('-'));
    return {unsigned(_mm_movemask_epi8(alpha)),
            unsigned(_mm_movemask_epi8(_mm_or_si128(alpha, _mm_or_si128(digit, dash))))};
}
#endif

// The end of the name of a tag whose '<' stood just before p, the name being p
// or p + 1 (after the '/' of a closing tag, close): the first byte after the
// name's first that does not continue it. Null when the plain path cannot tell
// (see plain_name_bytes): the name does not begin with a letter, or holds a
// byte of the rarer classes. The bytes are loaded from p itself, so the load
// need not wait for the byte that tells where the name begins.
[[gnu::always_inline]] inline char *plain_tag_name_end(char *p, bool close, const char *end) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        const PlainNameBits bits = plain_name_bytes(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
        if (!((bits.letters >> unsigned(close)) & 1)) return nullptr;
        // Byte 0 is '/' or the first letter; bits 16 and up stand for the
        // bytes past the 16 loaded, not known yet.
        const unsigned at = unsigned(__builtin_ctz(~bits.name & ~1u));
        if (at < 16) [[likely]] return p + at;
        return skip_name_bytes(p + 16, end);
    }
#endif
    char *name = p + close;
    if (!(byte_class(*name) & kNameStart)) return nullptr;
    return skip_name_bytes(name + 1, end);
}

// The first '<' in [p, end), or with Stops also the first '&' or '\r'; end
// when there is none.
template <bool Stops>
inline const char *find_content_stop(const char *p, const char *end) {
    if constexpr (!Stops) {
        const void *lt = std::memchr(p, '<', size_t(end - p));
        return lt ? static_cast<const char *>(lt) : end;
    }
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // The '<' alone decides where the next scan starts; the other stops,
        // rare, are tested beside it.
        const unsigned lts = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lt)));
        const unsigned others =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, cr))));
        // lts - 1: the bits below the first '<'; all of them when there is none.
        if (others & (lts - 1)) return p + __builtin_ctz(others);
        if (lts) return p + __builtin_ctz(lts);
        p += 16;
    }
#endif
    while (p < end && !(byte_class(*p) & (kMarkup | kTextStop))) ++p;
    return p;
}

// The first '<' in [p, end), end when there is none; inline, unlike memchr,
// for the tokenizer's plain path, which calls nothing.
inline const char *find_lt(const char *p, const char *end) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    auto hits = [&](const char *at) {
        return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)), lt)));
    };
    // 32 bytes a turn: a skimmed run (text, tag and text) is mostly shorter,
    // so the loop seldom turns.
    while (end - p >= 32) {
        const unsigned bits = hits(p) | hits(p + 16) << 16;
        if (bits) return p + __builtin_ctz(bits);
        p += 32;
    }
    if (end - p >= 16) {
        if (const unsigned bits = hits(p)) return p + __builtin_ctz(bits);
        p += 16;
    }
#endif
    while (p < end && *p != '<') ++p;
    return p;
}

}  // namespace vorex::platform::xml
