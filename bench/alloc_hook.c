// The allocator stays glibc's: each entry point forwards to its __libc_ twin,
// which glibc exports for exactly this kind of wrapper.
#include "alloc_hook.h"

#include <errno.h>

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *ptr, size_t size);
extern void *__libc_memalign(size_t alignment, size_t size);
extern void __libc_free(void *ptr);

// The program is built with hidden visibility: the entry points must be
// exported to take the place of glibc's in the libraries.
#define EXPORTED __attribute__((visibility("default")))

static int counting;  // the program counts from one thread only
static struct alloc_tally tally;

static void count(size_t bytes) {
    if (!counting) return;
    ++tally.calls;
    tally.bytes += (int64_t)bytes;
}

void alloc_count_start(void) {
    tally = (struct alloc_tally){0, 0};
    counting = 1;
}

struct alloc_tally alloc_count_stop(void) {
    counting = 0;
    return tally;
}

EXPORTED void *malloc(size_t size) {
    count(size);
    return __libc_malloc(size);
}

EXPORTED void *calloc(size_t count_, size_t size) {
    count(count_ * size);
    return __libc_calloc(count_, size);
}

EXPORTED void *realloc(void *ptr, size_t size) {
    count(size);
    return __libc_realloc(ptr, size);
}

EXPORTED void free(void *ptr) { __libc_free(ptr); }

EXPORTED void *memalign(size_t alignment, size_t size) {
    count(size);
    return __libc_memalign(alignment, size);
}

EXPORTED void *aligned_alloc(size_t alignment, size_t size) {
    count(size);
    return __libc_memalign(alignment, size);
}

EXPORTED int posix_memalign(void **out, size_t alignment, size_t size) {
    count(size);
    void *p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
