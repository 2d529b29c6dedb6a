#include <string_view>

#include "require/row_queries.h"
#include "vorex/daemon_control.h"

namespace vorex::require {

namespace {

const require_entry_t *loaded_row(int32_t n) {
    if (n < 0 || n >= require_count || n >= REQUIRE_MAX) return nullptr;
    return &require_table[n];
}

}  // namespace

int32_t find_row(std::string_view name) noexcept {
    for (int32_t i = 0; i < REQUIRE_TABLE_SIZE; ++i) {
        const require_entry_t &row = require_table[i];
        if (!row.name) return -1;
        if (name == row.name) return i;
        if (row.alias && name == row.alias) return i;
    }
    return -1;
}

}  // namespace vorex::require

int32_t require_max(void) noexcept { return require_count; }

const require_entry_t *require_find_number(int32_t n) noexcept { return vorex::require::loaded_row(n); }

const char *require_name(int32_t n) noexcept {
    const require_entry_t *row = vorex::require::loaded_row(n);
    return row ? row->name : nullptr;
}

const char *require_help(int32_t n) noexcept {
    const require_entry_t *row = vorex::require::loaded_row(n);
    return row ? row->help : nullptr;
}

int32_t require_name_to_index(const char *name) noexcept {
    if (!name) return -1;
    return vorex::require::find_row(name);
}
