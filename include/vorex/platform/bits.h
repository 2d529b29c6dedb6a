/* Bit maps of a fixed number of bits. */
#ifndef VOREX_PLATFORM_BITS_H
#define VOREX_PLATFORM_BITS_H

#include <stdint.h>

#ifndef VOREX_API
#define VOREX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct bitmap bitmap_t;

/* A map of nbits clear bits, owned by the caller until bitmap_free; null without memory. */
VOREX_API bitmap_t *bitmap_alloc(uint32_t nbits);
VOREX_API void bitmap_free(bitmap_t *bm);
/* Bits outside 0 .. nbits-1 are never set: set and clear ignore them. */
VOREX_API void bitmap_set(bitmap_t *bm, int32_t bit);
VOREX_API void bitmap_clear(bitmap_t *bm, int32_t bit);
/* Nonzero when the bit is set; 0 for a null map or a bit outside the map. */
VOREX_API int bitmap_is_set(const bitmap_t *bm, int32_t bit);

#ifdef __cplusplus
}
#endif

#endif
