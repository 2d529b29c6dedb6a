/* XML input: a pull tokenizer over a whole file held in memory.

   Events, one per call of xml_input_match2:

     <name attrs>      XML_EV_OPEN   *name = "name", *attrs = "attrs" (raw) or null
     text              XML_EV_TEXT   *name = the text, entities decoded
     </name>           XML_EV_CLOSE  *name = "name"; null for "</>"
     <name attrs/>     XML_EV_EMPTY  *name = "name", *attrs = "attrs" (raw) or null

   Every run of characters between two tags is one text event, white space only
   included; CDATA sections are part of it, comments and processing instructions
   are passed over inside it. The XML declaration, processing instructions,
   comments and a DOCTYPE are passed over; no DTD entity is ever expanded. The
   five predefined entities and numeric character references (to UTF-8) are
   decoded in texts; any other reference stays as written. Nesting is not
   checked: closing tags come as they stand.

   Input is taken as UTF-8 (a leading byte order mark is passed over). Line ends
   in texts come as "\n" ("\r\n" and a lone "\r" included). A NUL byte in a
   text is kept: the text, a NUL-terminated string, then appears to end there.

   Texts handed out point into the handle's buffer. An input library need keep
   them only until the next call on the handle; this one keeps every text as it
   was until fbuf_close (see xml_input_texts_last). */
#ifndef VOREX_PLATFORM_XML_H
#define VOREX_PLATFORM_XML_H

#include <errno.h>
#include <stddef.h>
#include <stdint.h>

#ifndef VOREX_API
#define VOREX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define XML_EV_OPEN  3
#define XML_EV_TEXT  4
#define XML_EV_CLOSE 5
#define XML_EV_EMPTY 8

/* Why xml_input_match2 returned 0 (xml_input_error). */
#define XML_ERR_NONE                0  /* end of input */
#define XML_ERR_NO_INPUT            1  /* no get method, or it gave no input */
#define XML_ERR_UNTERMINATED_TAG    2  /* a tag, or a "<" at the end, runs to the end of input */
#define XML_ERR_UNTERMINATED_COMMENT 3
#define XML_ERR_UNTERMINATED_CDATA  4
#define XML_ERR_UNTERMINATED_PI     5  /* processing instruction or XML declaration */
#define XML_ERR_UNTERMINATED_DOCTYPE 6
#define XML_ERR_NUL_IN_MARKUP       7  /* a NUL byte inside a tag or declaration */
#define XML_ERR_BAD_NAME            8  /* "<" not followed by a name, e.g. "< a>" or "<>" */
#define XML_ERR_BAD_MARKUP          9  /* "<!" that begins no comment, CDATA or DOCTYPE */
#define XML_ERR_BAD_TAG            10  /* a name followed by something that cannot follow it,
                                          e.g. "<a/b>", "<a\"x\">" or "</a b>" */

/* The errno of fbuf_open for a path that leads to no regular file. */
#ifdef EFTYPE
#define FBUF_ENOTREG EFTYPE
#else
#define FBUF_ENOTREG ENODEV
#endif

typedef struct fbuf fbuf_t;

/* The input library reads its input through the installed get method, once per
   handle, before the first event: the method gives the handle's whole input, a
   writable buffer of *len bytes followed by a NUL byte, that stays the handle's
   until fbuf_close; null when there is none. */
typedef char *(*xml_get_method_t)(fbuf_t *fb, size_t *len);

/* Reads the whole file into a buffer of the handle. Only a regular file is
   read: a path that leads (links followed) to a directory, a device, a FIFO
   or a socket is refused before its first read, and never blocks. Null when
   the file cannot be opened or read, with errno set to say why: the errno of
   the call that failed (open, fstat, read); ENOMEM when the buffer cannot be
   had; EIO when the file ends before the size that fstat gave; FBUF_ENOTREG
   for a file that is not a regular one. A caller tells "not there" from a
   failure by errno alone, so a replacement must set it too. Release with
   fbuf_close. */
VOREX_API fbuf_t *fbuf_open(const char *path);
/* A handle over a copy of data[0..len), for input that is not in a file. */
VOREX_API fbuf_t *fbuf_open_mem(const char *data, size_t len);
/* The get method of file handles: the handle's buffer. */
VOREX_API char *fbuf_get_xml(fbuf_t *fb, size_t *len);
VOREX_API void fbuf_close(fbuf_t *fb);

/* Installs the process-wide get method and returns the one installed before
   (fbuf_get_xml at start; null installs none, and every read then fails). */
VOREX_API xml_get_method_t xml_set_get_method(xml_get_method_t method);

/* Reads up to the next event. flags and reserved are not used (pass 0 and null).
   attrs may be null: the attribute text is then not reported. *control: set it
   to 1 to skim, when only tags matter: text events are not delivered; it is 0
   after each event. Result nonzero with *event and *name (and *attrs) filled;
   0 at the end of the input or on malformed input (see xml_input_error). */
VOREX_API int32_t xml_input_match2(fbuf_t *fb, int32_t flags, int32_t *event, char **name,
                                   char **attrs, int32_t *control, void *reserved);

/* The type of xml_input_match2. */
typedef int32_t (*xml_input_match_t)(fbuf_t *fb, int32_t flags, int32_t *event, char **name, char **attrs,
                                     int32_t *control, void *reserved);

/* 1 when match is this library's own xml_input_match2, 0 for any other
   function (one that a program put in its place, say). This tokenizer works in
   place and writes only past the event it delivered, so its texts stay as they
   are until fbuf_close, not only until the next call: a caller that keeps texts
   across events may keep the pointers in place of copies. */
VOREX_API int32_t xml_input_texts_last(xml_input_match_t match);

/* Splits text in place into words at white space and "=": name="value" and
   name='value' give the words name and value without quotes; a bare word is one
   word; a quoted text is one word without its quotes (it may hold white space
   and "=", and ends with the text when its closing quote is missing). The five
   predefined entities and numeric character references in the words are
   decoded. Fills words[0..capacity) with at most capacity - 1 words and a null
   entry (nothing for capacity below 1; text null gives no word) and returns the
   number of words. The words point into text. */
VOREX_API int32_t xml_parse_attributes(char **words, int32_t capacity, char *text);

/* Position reporting, for tools that point at a place in a file. Call
   xml_input_track_positions before the first event; then xml_input_position
   gives the 1-based line and column (in bytes) of the start of the last event,
   or of the place where reading failed: the "<" of an unterminated construct,
   the NUL byte in markup, the byte that makes a name or tag bad; the end of the
   input once it is read to the end. Lines end at "\n". A text event starts at
   its first character as written (CDATA content, the "&" of a reference).
   xml_input_track_positions returns 1 when positions are tracked, 0 when it
   comes too late (after the first xml_input_match2). xml_input_position returns
   1, or 0 when positions are not tracked, before the first xml_input_match2,
   or when the handle had no input or no memory for its copy of it. */
VOREX_API int32_t xml_input_track_positions(fbuf_t *fb);
VOREX_API int32_t xml_input_position(const fbuf_t *fb, uint32_t *line, uint32_t *column);

/* Why the last xml_input_match2 on the handle returned 0, and its text. */
VOREX_API int32_t xml_input_error(const fbuf_t *fb);
VOREX_API const char *xml_error_text(int32_t code);

#ifdef __cplusplus
}
#endif

#endif
