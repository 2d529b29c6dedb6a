// The white space of the reader: the locale's space class for bytes 0x01-0x7F;
// a byte of 0x80 or above is never white space, whatever the locale says.
#pragma once

#include <cctype>

namespace vorex::reader {

inline bool is_white_space(char c) noexcept {
    const auto b = static_cast<unsigned char>(c);
    return b != 0 && b < 0x80 && std::isspace(b);
}

inline const char *skip_white_space(const char *p) noexcept {
    while (is_white_space(*p)) ++p;
    return p;
}

inline char *skip_white_space(char *p) noexcept {
    return const_cast<char *>(skip_white_space(static_cast<const char *>(p)));
}

}  // namespace vorex::reader
