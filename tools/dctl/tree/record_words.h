// Daemon record fields in words: flag names, products, identifiers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vorex/daemon_control.h"
#include "writers/report.h"

namespace dctl {

struct FlagName {
    std::string_view name;
    uint32_t bit;
};

// The flag elements, read from daemon_field_map (its parse_flags rows), so the
// names are exactly those that the definition files use.
const std::vector<FlagName> &flag_names();

// Names of the set bits; a bit that no element sets shows as its hex value.
std::vector<std::string> flag_words(uint32_t flags);

// The products of the product table whose bits the bitmap holds, by name.
std::vector<std::string> product_words(const uint8_t *bitmap);

// Name of the daemon identifier map row with this number, or empty.
std::string ext_id_name(int32_t id);

// Names of a permission row's flags, read from require_field_map likewise.
std::vector<std::string> row_flag_words(uint32_t flags);

// Every attribute of a record as the library derived it, in the order show prints them.
std::vector<Field> daemon_record_fields(const dct_t *d);

}  // namespace dctl
