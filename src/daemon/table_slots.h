// How far the table-wide queries may walk dct_table.
#pragma once

#include <cstdint>

#include "vorex/daemon_control.h"

namespace vorex::daemon {

// A count outside 0 .. DCT_TABLE_SIZE (the table is exported and writable)
// never walks off the array.
inline int32_t table_slots() noexcept {
    if (dct_count < 0) return 0;
    return dct_count > DCT_TABLE_SIZE ? DCT_TABLE_SIZE : dct_count;
}

}  // namespace vorex::daemon
