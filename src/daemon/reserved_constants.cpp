#include "daemon/reserved_constants.h"

#include <cstring>
#include <iterator>
#include <string_view>

namespace vorex::daemon {

namespace {

struct ReservedConstant {
    int32_t index;
    const char *name;
};

// The daemons that the supervisor and the management plane reach by a fixed
// index before anything else is known.
// clang-format off
constexpr ReservedConstant kReservedConstants[] = {
    /* index  constant      */
    {  0,     "DAE_NONE"    },
    {  1,     "DAE_CMDD"    },
    {  2,     "DAE_CFGMD"   },
    {  3,     "DAE_CHSD"    },
    {  4,     "DAE_IFCD"    },
    {  5,     "DAE_RTMD"    },
    {  6,     "DAE_EVTD"    },
    {  7,     "DAE_ALMD"    },
    {  8,     "DAE_ACSD"    },
    {  -1,    nullptr       },
};
// clang-format on

// Nine rows, row i at index i (so each index is used once), then the end row.
constexpr bool rows_in_place() {
    for (int32_t i = 0; i < 9; ++i)
        if (kReservedConstants[i].index != i || !kReservedConstants[i].name) return false;
    return std::size(kReservedConstants) == 10 && !kReservedConstants[9].name;
}
static_assert(rows_in_place());
static_assert(std::string_view(kReservedConstants[0].name) == "DAE_NONE");

}  // namespace

int32_t reserved_constant_index(const char *name) noexcept {
    if (!name) return -1;
    for (const ReservedConstant *row = kReservedConstants; row->name; ++row) {
        if (std::strcmp(row->name, name) == 0) return row->index;
    }
    return -1;
}

}  // namespace vorex::daemon
