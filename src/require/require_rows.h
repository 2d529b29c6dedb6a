// What the loader, the entry handlers and the constant binding share.
#pragma once

#include <cstdint>

#include "vorex/daemon_control.h"

namespace vorex::require {

// Row i owns bit i.
constexpr uint64_t row_bit(int32_t row) { return uint64_t{1} << row; }

// Releases the texts of a row that no counted row shares, and zeroes it.
void clear_row(require_entry_t &row) noexcept;

// Binds the globals of the constant_map row whose text is constant: the view
// global to view_row's bit, the control global to control_row's bit, or to 0
// when control_row is below 0 (an entry without "configure").
void bind_constant(const char *constant, int32_t view_row, int32_t control_row) noexcept;

// The handlers of the "require-entry" element.
int32_t require_entry_open(const field_map_t *row, elem_frame_t *frame) noexcept;
int32_t require_entry_close(const field_map_t *row, elem_frame_t *frame) noexcept;

}  // namespace vorex::require
