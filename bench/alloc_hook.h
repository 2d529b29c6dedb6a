// Counts the allocations of this program while counting is on. Only the
// benchmark program defines the allocator entry points; the libraries it
// loads (ours, the C++ runtime, the reference parsers) all go through them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct alloc_tally {
    int64_t calls;  /* malloc, calloc, realloc and the aligned ones */
    int64_t bytes;  /* bytes asked for */
};

void alloc_count_start(void);
struct alloc_tally alloc_count_stop(void);

#ifdef __cplusplus
}
#endif
