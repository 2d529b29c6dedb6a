// The frame stack of the read in progress, so that lookups from a frame never
// walk outside it.
#pragma once

#include "vorex/daemon_control.h"

namespace vorex::reader {

// Frame 0 of the stack of the read in progress when frame lies in it, else null.
const elem_frame_t *active_stack_bottom(const elem_frame_t *frame) noexcept;

}  // namespace vorex::reader
