// The white space of the reader: the locale's space class for bytes 0x01-0x7F;
// a byte of 0x80 or above is never white space, whatever the locale says.
#pragma once

#include <ctype.h>

#include <cctype>

namespace vorex::reader {

inline bool is_white_space(char c) noexcept {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0 || b >= 0x80) return false;
#if defined(__GLIBC__)
    // The table behind glibc's own isspace macro, without the call.
    return ((*__ctype_b_loc())[b] & _ISspace) != 0;
#else
    return std::isspace(b) != 0;
#endif
}

inline const char *skip_white_space(const char *p) noexcept {
    while (is_white_space(*p)) ++p;
    return p;
}

inline char *skip_white_space(char *p) noexcept {
    return const_cast<char *>(skip_white_space(static_cast<const char *>(p)));
}

}  // namespace vorex::reader
