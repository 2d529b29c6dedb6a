// How the value parsers read a text, for the handlers that read one themselves.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace vorex::reader {

// As atoi reads it, without atoi's undefined overflow: strtol saturates and
// the conversion keeps the low 32 bits. errno is left as it was.
inline int32_t decimal_value(const char *text) noexcept {
    const int saved = errno;
    const long v = std::strtol(text, nullptr, 10);
    errno = saved;
    return static_cast<int32_t>(v);
}

// A malloc'ed copy of text without the white space at its ends; it starts at
// the start of its allocation, so the pointer is the one to release. Null
// without memory.
char *trimmed_copy(const char *text) noexcept;

}  // namespace vorex::reader
