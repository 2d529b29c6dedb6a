// The rows of the permission table as the other files of the table reach them.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorex::require {

// Row i owns bit i.
constexpr uint64_t row_bit(int32_t row) { return uint64_t{1} << row; }

// The row whose name, else alias, equals name exactly; the scan ends at the
// first row without a name, so it never passes the empty row after the last.
int32_t find_row(std::string_view name) noexcept;

}  // namespace vorex::require
