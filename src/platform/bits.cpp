#include "vorex/platform/bits.h"

#include <climits>
#include <cstdlib>
#include <cstring>

struct bitmap {
    uint32_t nbits;
    unsigned char bytes[];  // bit n is bit n % 8 of byte n / 8
};

namespace {

bool in_map(const bitmap *bm, int32_t bit) {
    return bm && bit >= 0 && static_cast<uint32_t>(bit) < bm->nbits;
}

unsigned char mask_of(int32_t bit) { return static_cast<unsigned char>(1u << (bit % CHAR_BIT)); }

}  // namespace

bitmap_t *bitmap_alloc(uint32_t nbits) {
    size_t nbytes = (size_t{nbits} + CHAR_BIT - 1) / CHAR_BIT;
    auto *bm = static_cast<bitmap *>(std::calloc(1, sizeof(bitmap) + nbytes));
    if (bm) bm->nbits = nbits;
    return bm;
}

void bitmap_free(bitmap_t *bm) { std::free(bm); }

void bitmap_set(bitmap_t *bm, int32_t bit) {
    if (in_map(bm, bit)) bm->bytes[bit / CHAR_BIT] |= mask_of(bit);
}

void bitmap_clear(bitmap_t *bm, int32_t bit) {
    if (in_map(bm, bit)) bm->bytes[bit / CHAR_BIT] &= static_cast<unsigned char>(~mask_of(bit));
}

int bitmap_is_set(const bitmap_t *bm, int32_t bit) {
    return in_map(bm, bit) && (bm->bytes[bit / CHAR_BIT] & mask_of(bit)) != 0;
}
