#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "vorex/platform/strutil.h"

struct sbuf {
    char *text;  // NUL-terminated when cap > 0
    size_t cap;  // bytes of text storage, the NUL included
    size_t len;
    char *heap_text;  // text when it moved to the heap, else null
    bool heap_block;  // this block was allocated rather than placed in the creator's storage
};

namespace {

constexpr size_t kFirstHeapSize = 512;

// Places the block at the aligned end of the storage when it fits there with at
// least one byte of text before it: the text starts at the storage's first byte,
// where a caller that reads its own storage looks for it.
sbuf *place_in_storage(char *storage, size_t size) {
    if (!storage || size <= sizeof(sbuf)) return nullptr;
    size_t text_cap = size - sizeof(sbuf);
    text_cap -= reinterpret_cast<uintptr_t>(storage + text_cap) % alignof(sbuf);
    if (text_cap == 0) return nullptr;
    return new (storage + text_cap) sbuf{storage, text_cap, 0, nullptr, false};
}

// Moves the text to a new heap buffer of at least need bytes. The old text stays
// alive until the caller has formatted, since an argument may point into it.
bool grow(sbuf *b, size_t need, char **old_heap) {
    size_t cap = b->cap > SIZE_MAX / 2 ? SIZE_MAX : b->cap * 2;
    if (cap < need) cap = need;
    if (cap < kFirstHeapSize) cap = kFirstHeapSize;
    auto *text = static_cast<char *>(std::malloc(cap));
    if (!text) return false;
    if (b->len) std::memcpy(text, b->text, b->len);
    text[b->len] = '\0';
    *old_heap = b->heap_text;
    b->text = b->heap_text = text;
    b->cap = cap;
    return true;
}

}  // namespace

int sbuf_init_buf(sbuf_t **h, char *storage, size_t size) {
    if (!h) return -1;
    sbuf *b = place_in_storage(storage, size);
    if (!b) {
        b = static_cast<sbuf *>(std::malloc(sizeof(sbuf)));
        if (!b) {
            *h = nullptr;
            return -1;
        }
        *b = {storage, storage ? size : 0, 0, nullptr, true};
    }
    if (b->cap) b->text[0] = '\0';
    *h = b;
    return 0;
}

int sbuf_append(sbuf_t *h, const char *fmt, ...) {
    if (!h || !fmt) return -1;
    va_list ap, again;
    va_start(ap, fmt);
    va_copy(again, ap);
    size_t room = h->cap - h->len;
    int n = std::vsnprintf(room ? h->text + h->len : nullptr, room, fmt, ap);
    va_end(ap);
    if (n >= 0 && static_cast<size_t>(n) < room) {
        h->len += static_cast<size_t>(n);
        va_end(again);
        return n;
    }
    // Failed or cut: the text goes back to what it was, and grows when it can.
    if (h->cap) h->text[h->len] = '\0';
    char *old_heap = nullptr;
    if (n < 0 || static_cast<size_t>(n) >= SIZE_MAX - h->len ||
        !grow(h, h->len + n + 1, &old_heap)) {
        va_end(again);
        return -1;
    }
    std::vsnprintf(h->text + h->len, h->cap - h->len, fmt, again);
    va_end(again);
    std::free(old_heap);
    h->len += static_cast<size_t>(n);
    return n;
}

const char *sbuf_str(sbuf_t *h) { return h && h->cap ? h->text : ""; }

void sbuf_cleanup(sbuf_t **h) {
    if (!h || !*h) return;
    sbuf *b = *h;
    std::free(b->heap_text);
    if (b->heap_block) std::free(b);
    *h = nullptr;
}
