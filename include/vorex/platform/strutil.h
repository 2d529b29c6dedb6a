/* String helpers and growable string buffers. */
#ifndef VOREX_PLATFORM_STRUTIL_H
#define VOREX_PLATFORM_STRUTIL_H

#include <stddef.h>

#ifndef VOREX_API
#define VOREX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Upper-cases text in place: the whole text when whole is nonzero, else only its
   first character. Only ASCII letters change. Returns text (null for null). */
VOREX_API char *strupper(char *text, int whole);

/* Replaces, in place, every byte of text that occurs in chars by with.
   Returns text (null for null). */
VOREX_API char *strcreplace(char *text, const char *chars, char with);

/* Bounded formatted write: stores at most size - 1 characters and a NUL (nothing
   when size is 0) and returns the number of characters stored, never more than
   size - 1, so that a position advanced by it never passes the end of buf.
   An encoding error stores the empty text and returns 0. */
VOREX_API int snprintf_safe(char *buf, size_t size, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

/* A growable text. It starts in storage of its creator and moves to the heap
   when an append does not fit; it never writes outside the storage it was given
   or allocated. */
typedef struct sbuf sbuf_t;

/* Starts an empty buffer in storage[0..size) (any alignment; the control block
   goes on the heap when storage cannot hold it). *h designates it until
   sbuf_cleanup. Result 0, -1 without memory (*h then null). */
VOREX_API int sbuf_init_buf(sbuf_t **h, char *storage, size_t size);

/* Appends the formatted text; result the number of characters appended, -1 when
   no memory was left (the text then holds what fit before) or h is null. */
VOREX_API int sbuf_append(sbuf_t *h, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

/* The NUL-terminated text so far; valid until the next append or the cleanup.
   The empty text for a null handle. */
VOREX_API const char *sbuf_str(sbuf_t *h);

/* Releases what the buffer allocated and sets *h to null. */
VOREX_API void sbuf_cleanup(sbuf_t **h);

#ifdef __cplusplus
}
#endif

#endif
