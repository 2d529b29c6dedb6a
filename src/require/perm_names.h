// The rules of permission texts: separators, the keyword, the result buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorex::require {

// require_set_permbits stops a name at these; require_get_permbits also at the
// newline, so a text of several lines reads as one list there only.
inline constexpr std::string_view kSetSeparators = ", \t";
inline constexpr std::string_view kGetSeparators = ", \t\n";

// Stands for REQ_ALL_BIT, also when a row carries that name.
inline constexpr std::string_view kAllKeyword = "all";

inline constexpr size_t kErrorNameSize = 2048;      // first unmatched name, cut to 2047
inline constexpr size_t kUnmatchedNamesSize = 256;  // " a b ...", cut to 255 in all

// Calls fn(name) for each name of text split at every separator, left to right,
// while fn returns true: n separators give n + 1 names, empty ones included.
template <class F>
void for_each_name(std::string_view text, std::string_view separators, F &&fn) {
    for (;;) {
        const size_t end = text.find_first_of(separators);
        if (end == std::string_view::npos) {
            fn(text);
            return;
        }
        if (!fn(text.substr(0, end))) return;
        text.remove_prefix(end + 1);
    }
}

}  // namespace vorex::require
