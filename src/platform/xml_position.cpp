// Lines and columns, on request only: reading pays for nothing but a copy of
// the input taken at the start, since the buffer itself is changed in place.
#include <cstring>

#include "xml_internal.h"

int32_t xml_input_track_positions(fbuf_t *fb) {
    if (!fb) return 0;
    if (fb->stage != vorex::platform::xml::Stage::fresh) return fb->pristine ? 1 : 0;
    fb->track = true;
    return 1;
}

int32_t xml_input_position(const fbuf_t *fb, uint32_t *line, uint32_t *column) {
    if (!fb || !fb->pristine) return 0;
    size_t at = fb->event_at ? size_t(fb->event_at - fb->input) : 0;
    if (at < fb->counted) {  // asked about an earlier place: count again from the start
        fb->counted = 0;
        fb->line_start = 0;
        fb->line = 1;
    }
    if (fb->line == 0) fb->line = 1;
    // Events only move forward, so each answer counts just the bytes since the last.
    const char *p = fb->pristine + fb->counted;
    const char *stop = fb->pristine + at;
    while (const void *nl = std::memchr(p, '\n', size_t(stop - p))) {
        p = static_cast<const char *>(nl) + 1;
        ++fb->line;
        fb->line_start = size_t(p - fb->pristine);
    }
    fb->counted = at;
    if (line) *line = fb->line;
    if (column) *column = uint32_t(at - fb->line_start + 1);
    return 1;
}
