#include <cstring>

#include "reader/frame_stack.h"
#include "vorex/daemon_control.h"

int32_t parse_field(elem_frame_t *frame, const field_map_t *map) noexcept {
    if (!frame || !frame->tag || !map) return 0;
    const int32_t code = frame->event;
    const uint32_t bit = code >= 0 && code < 32 ? 1u << code : 0;
    const char *tag = frame->tag;
    for (const field_map_t *row = map; row->tag; ++row) {
        // The mask test is the cheap one and comes first; most tags of a map
        // differ from the frame's in their first byte, which spares the call.
        if ((row->mask & bit) && row->tag[0] == tag[0] && std::strcmp(row->tag, tag) == 0)
            return row->handler ? row->handler(row, frame) : 0;
    }
    return 0;
}

void *elp_get_usr_data(elem_frame_t *frame, uint32_t offset) noexcept {
    if (!frame) return nullptr;
    // Inside a read the walk is bounded by the stack itself, whatever a handler
    // did to the sentinel; a frame of a caller's own ends at its sentinel.
    const elem_frame_t *bottom = vorex::reader::active_stack_bottom(frame);
    for (elem_frame_t *f = frame; f->event != ELP_EVENT_SENTINEL; --f) {
        if (f->usr_data) return static_cast<char *>(f->usr_data) + offset;
        if (f == bottom) break;
    }
    return nullptr;
}

