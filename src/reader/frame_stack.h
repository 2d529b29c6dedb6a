// The frame stack of the read in progress, so that lookups from a frame never
// walk outside it.
#pragma once

#include <atomic>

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

}  // namespace vorex::reader
