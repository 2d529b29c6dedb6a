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
    return vorex::reader::usr_data_of(frame, offset);
}
