// The binding of the permission constants to the exported mask globals.
#pragma once

#include <cstdint>

namespace vorex::require {

// Binds the globals of the constant's row of require_constants.inc: the view
// global to view_row's bit, the control global to control_row's bit, or to 0
// when control_row is below 0 (an entry without "configure").
void bind_constant(const char *constant, int32_t view_row, int32_t control_row) noexcept;

}  // namespace vorex::require
