#include "vorex/platform/strutil.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Locale-independent on purpose: names and constants are ASCII.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// ascii_upper of eight bytes at once. Each byte's low seven bits plus a bias
// set its top bit at 'a' and above, and past 'z'; neither sum carries into the
// next byte. Bytes with their own top bit set are no ASCII letters.
uint64_t ascii_upper_word(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kTops = kOnes * 0x80;
    const uint64_t low = w & ~kTops;
    const uint64_t from_a = low + kOnes * (0x80 - 'a');
    const uint64_t past_z = low + kOnes * (0x7F - 'z');
    return w ^ ((from_a & ~past_z & ~w & kTops) >> 2);  // 0x80 >> 2 is the case bit
}

}  // namespace

char *strupper(char *text, int whole) {
    if (!text) return nullptr;
    if (!whole) {
        *text = ascii_upper(*text);
        return text;
    }
    const size_t n = std::strlen(text);
    if (n < 8) {
        for (char *p = text; *p; ++p) *p = ascii_upper(*p);
        return text;
    }
    // Word by word; a last word that overlaps the one before it is raised
    // twice, which changes nothing.
    for (size_t i = 0;; i += 8) {
        const size_t at = i + 8 <= n ? i : n - 8;
        uint64_t w;
        std::memcpy(&w, text + at, 8);
        w = ascii_upper_word(w);
        std::memcpy(text + at, &w, 8);
        if (at + 8 >= n) return text;
    }
}

char *strcreplace(char *text, const char *chars, char with) {
    if (!text || !chars || !*chars) return text;
    // One byte to replace (the library's "-") is found by strchr, without the set strpbrk builds.
    if (!chars[1]) {
        for (char *p = std::strchr(text, chars[0]); p; p = std::strchr(p + 1, chars[0])) *p = with;
        return text;
    }
    for (char *p = std::strpbrk(text, chars); p; p = std::strpbrk(p + 1, chars)) *p = with;
    return text;
}

int snprintf_safe(char *buf, size_t size, const char *fmt, ...) {
    if (!buf || size == 0) return 0;
    if (!fmt) {
        buf[0] = '\0';
        return 0;
    }
    va_list ap;
    va_start(ap, fmt);
    int wanted = std::vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    if (wanted < 0) {
        buf[0] = '\0';
        return 0;
    }
    // What was stored, not what was wanted: the caller advances by it. When cut,
    // size - 1 is below wanted, so it fits an int.
    return static_cast<size_t>(wanted) < size ? wanted : static_cast<int>(size - 1);
}
