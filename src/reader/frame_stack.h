// The frame stack of the read in progress, so that lookups from a frame never
// walk outside it.
#pragma once

#include <atomic>
#include <cstdint>

#include "vorex/daemon_control.h"

namespace vorex::reader {

// The frames of the read in progress, null outside any. Reads run one at a
// time in the process (the load lock), so one word serves every thread: a
// frame of another thread's never lies in the stack it names.
extern std::atomic<elem_frame_t *> g_active_frames;

// Frame 0 of the stack of the read in progress when frame lies in it, else null.
inline const elem_frame_t *active_stack_bottom(const elem_frame_t *frame) noexcept {
    const elem_frame_t *s = g_active_frames.load(std::memory_order_relaxed);
    if (!s || frame < s || frame >= s + ELP_FRAME_COUNT) return nullptr;
    return s;
}

// What elp_get_usr_data(frame, offset) returns, inline for the library's own
// handlers. Inside a read the walk is bounded by the stack itself, whatever a
// handler did to the sentinel; a frame of a caller's own ends at its sentinel.
inline void *usr_data_of(elem_frame_t *frame, uint32_t offset) noexcept {
    if (!frame) return nullptr;
    const elem_frame_t *bottom = active_stack_bottom(frame);
    for (elem_frame_t *f = frame; f->event != ELP_EVENT_SENTINEL; --f) {
        if (f->usr_data) return static_cast<char *>(f->usr_data) + offset;
        if (f == bottom) break;
    }
    return nullptr;
}

}  // namespace vorex::reader
