// Product bitmaps: DCT_PRODUCT_BITMAP_SIZE bytes, bit n % 8 of byte n / 8 for product id n.
#pragma once

#include <cstdint>

#include "vorex/daemon_control.h"

namespace vorex::daemon {

inline constexpr uint32_t kProductBits = DCT_PRODUCT_BITMAP_SIZE * 8;

// Sets the bits of the products named in text (names or descriptions separated
// by blanks and commas) in *bitmap, which is created all zero when null. Names
// that no product carries, and ids past the bitmap, add nothing. Without
// memory the read in progress fails (a bitmap is never left to a default).
void parse_product_list(uint8_t **bitmap, const char *text) noexcept;

// The bit of product (model) n: its own value, 0 when clear. A number past the
// bitmap is held by no bitmap.
inline uint32_t product_bit(const uint8_t *bitmap, uint32_t n) noexcept {
    if (!bitmap || n >= kProductBits) return 0;
    return bitmap[n / 8] & (1u << (n % 8));
}

}  // namespace vorex::daemon
