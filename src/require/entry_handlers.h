// The handlers of the "require-entry" element, reached through require_field_map.
#pragma once

#include "vorex/daemon_control.h"

namespace vorex::require {

int32_t require_entry_open(const field_map_t *row, elem_frame_t *frame) noexcept;
int32_t require_entry_close(const field_map_t *row, elem_frame_t *frame) noexcept;

// Releases the texts of a row that no counted row shares, and zeroes it.
void clear_row(require_entry_t &row) noexcept;

}  // namespace vorex::require
