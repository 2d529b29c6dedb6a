#include <algorithm>
#include <cstring>
#include <string_view>

#include "bounded_text.h"
#include "require/perm_names.h"
#include "require/row_queries.h"
#include "vorex/daemon_control.h"

namespace vorex::require {

namespace {

char error_name[kErrorNameSize];
char unmatched_names[kUnmatchedNamesSize];

// The mask one name adds: "all" loads the table if need be, since a caller that
// starts a text with it may not have loaded it yet.
bool name_bits(std::string_view name, uint64_t &mask) {
    if (name == kAllKeyword) {
        require_init();
        mask |= REQ_ALL_BIT;
        return true;
    }
    const int32_t row = find_row(name);
    if (row < 0 || row >= REQUIRE_MAX) return false;
    mask |= row_bit(row);
    return true;
}

}  // namespace

}  // namespace vorex::require

using namespace vorex::require;
using vorex::BoundedText;

const char *require_set_permbits(const char *text, uint64_t *mask) noexcept {
    uint64_t bits = 0;
    bool matched = true;
    for_each_name(text ? text : "", kSetSeparators, [&](std::string_view name) {
        if (name_bits(name, bits)) return true;
        matched = false;
        BoundedText(error_name, sizeof error_name).append(name);
        return false;
    });
    if (!matched) return error_name;
    if (mask) *mask = bits;
    return nullptr;
}

int32_t require_get_permbits(const char *text, const char **unmatched, uint64_t *mask) noexcept {
    uint64_t bits = 0;
    BoundedText names(unmatched_names, sizeof unmatched_names);
    for_each_name(text ? text : "", kGetSeparators, [&](std::string_view name) {
        if (!name_bits(name, bits)) {
            names.append(" ");
            names.append(name);
        }
        return true;
    });
    if (mask) *mask = bits;
    if (unmatched) *unmatched = names.empty() ? nullptr : unmatched_names;
    return 1;
}

int32_t require_is_set(const char *text, uint64_t mask) noexcept {
    if (!text) return 0;
    uint64_t granted = 0;
    if (require_set_permbits(text, &granted)) return 0;
    return (granted & mask) == mask ? 1 : 0;
}
