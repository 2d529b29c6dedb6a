#include "vorex/platform/strutil.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Locale-independent on purpose: names and constants are ASCII.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

char *strupper(char *text, int whole) {
    if (!text) return nullptr;
    if (!whole) {
        *text = ascii_upper(*text);
        return text;
    }
    for (char *p = text; *p; ++p) *p = ascii_upper(*p);
    return text;
}

char *strcreplace(char *text, const char *chars, char with) {
    if (!text || !chars || !*chars) return text;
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
