// The reserved daemon constants: daemons that every caller finds at a fixed index.
#pragma once

#include <cstdint>

namespace vorex::daemon {

struct ReservedConstant {
    int32_t index;
    const char *name;
};

// Nine rows, indices 0 to 8, then a row whose name is null.
extern const ReservedConstant kReservedConstants[];

// The fixed index of the constant of that name, -1 when it is none.
int32_t reserved_constant_index(const char *name) noexcept;

}  // namespace vorex::daemon
