#include "daemon/reserved_constants.h"

#include <cstring>

namespace vorex::daemon {

// The daemons that the supervisor and the management plane reach by a fixed
// index before anything else is known.
// clang-format off
const ReservedConstant kReservedConstants[] = {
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

int32_t reserved_constant_index(const char *name) noexcept {
    if (!name) return -1;
    for (const ReservedConstant *row = kReservedConstants; row->name; ++row) {
        if (std::strcmp(row->name, name) == 0) return row->index;
    }
    return -1;
}

}  // namespace vorex::daemon
