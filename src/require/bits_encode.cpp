#include <algorithm>

#include "require/require_rows.h"

char *require_bits_encode(char *buf, size_t size, uint64_t mask) {
    if (!buf || size == 0) return buf;
    // Always a text, the empty one when the mask names no loaded row.
    buf[0] = '\0';
    size_t pos = 0;
    for (int32_t i = 0; i < require_count && i < REQUIRE_MAX; ++i) {
        if (!(mask & vorex::require::row_bit(i))) continue;
        const char *name = require_table[i].name;
        // Advances by what was stored, so pos never passes the last byte.
        const int stored = snprintf_safe(buf + pos, size - pos, "%s ", name ? name : "");
        if (stored > 0) pos = std::min(pos + size_t(stored), size - 1);
        if (pos + 1 >= size) break;
    }
    return buf;
}
