// The reserved daemon constants: daemons that every caller finds at a fixed index.
#pragma once

#include <cstdint>

namespace vorex::daemon {

// The fixed index (0 to 8) of the constant of that name, -1 when it is none.
int32_t reserved_constant_index(const char *name) noexcept;

}  // namespace vorex::daemon
