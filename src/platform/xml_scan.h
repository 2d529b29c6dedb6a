// The scans of the tokenizer's two hot loops, 16 bytes at a time where the
// processor has SSE2 and the bytes lie inside the input; a byte loop over the
// byte classes for the rest. Both give the same answer as the byte loop.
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
        const __m128i hit =
            _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, cr)));
        const unsigned bits = unsigned(_mm_movemask_epi8(hit));
        if (bits) return p + __builtin_ctz(bits);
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

// The masks of the block of fb->input that holds p (see struct fbuf).
inline void load_block(fbuf *fb, const char *p) {
    const char *block = fb->input + (size_t(p - fb->input) & ~size_t{63});
    const size_t room = size_t(fb->end - block);  // bytes before the sentinel
    alignas(16) char tail[64];
    const char *from = block;
    if (room < 64) {
        // The last block: its bytes and the sentinel, then NULs, which end names.
        std::memset(tail, 0, sizeof tail);
        std::memcpy(tail, block, room);
        from = tail;
    }
    uint64_t lt = 0, stop = 0, name_end = 0;
#if defined(__SSE2__)
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16 * i));
        const __m128i is_lt = _mm_cmpeq_epi8(v, _mm_set1_epi8('<'));
        const __m128i is_stop =
            _mm_or_si128(is_lt, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
        lt |= uint64_t(unsigned(_mm_movemask_epi8(is_lt))) << (16 * i);
        stop |= uint64_t(unsigned(_mm_movemask_epi8(is_stop))) << (16 * i);
        name_end |= uint64_t(~name_bytes(v) & 0xFFFFu) << (16 * i);
    }
#else
    for (int i = 0; i < 64; ++i) {
        const uint8_t c = byte_class(from[i]);
        lt |= uint64_t((c & kMarkup) != 0) << i;
        stop |= uint64_t((c & (kMarkup | kTextStop)) != 0) << i;
        name_end |= uint64_t((c & kName) == 0) << i;
    }
#endif
    if (room < 64) {
        lt |= uint64_t{1} << room;
        stop |= uint64_t{1} << room;
    }
    fb->block = block;
    fb->lt_bits = lt;
    fb->stop_bits = stop;
    fb->name_end_bits = name_end;
}

// The offset of p in the block that holds it, loading that block's masks when
// p has left the last one.
inline size_t block_offset(fbuf *fb, const char *p) {
    size_t off = uintptr_t(p) - uintptr_t(fb->block);
    if (off >= 64) [[unlikely]] {
        load_block(fb, p);
        off = size_t(p - fb->block);
    }
    return off;
}

// The first byte at or after p (p > fb->cur) that does not continue a name,
// from the masks while p is in their block.
inline char *name_stop(const fbuf *fb, char *p) {
    const size_t off = uintptr_t(p) - uintptr_t(fb->block);
    if (off < 64)
        if (const uint64_t rest = fb->name_end_bits >> off) return p + __builtin_ctzll(rest);
    return skip_name_bytes(p, fb->end);
}

// The first stop of a text at or after fb->cur: '<' (or with Stops also '&' or
// '\r'), else the sentinel.
template <bool Stops>
inline char *text_stop(fbuf *fb) {
    char *p = fb->cur;
    const size_t off = block_offset(fb, p);
    if (const uint64_t rest = (Stops ? fb->stop_bits : fb->lt_bits) >> off) return p + __builtin_ctzll(rest);
    // Not the last block, which always holds a stop: on past its end.
    const char *next = fb->block + 64;
    return const_cast<char *>(Stops ? find_content_stop<true>(next, fb->end) : find_lt(next, fb->end));
}

}  // namespace vorex::platform::xml
