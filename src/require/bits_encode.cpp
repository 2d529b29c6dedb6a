#include "bounded_text.h"
#include "require/row_queries.h"
#include "vorex/daemon_control.h"

char *require_bits_encode(char *buf, size_t size, uint64_t mask) noexcept {
    if (!buf || size == 0) return buf;
    // Always a text, the empty one when the mask names no loaded row.
    vorex::BoundedText text(buf, size);
    for (int32_t i = 0; i < require_count && i < REQUIRE_MAX && !text.full(); ++i) {
        if (!(mask & vorex::require::row_bit(i))) continue;
        const char *name = require_table[i].name;
        text.append(name ? name : "").append(" ");
    }
    return buf;
}
