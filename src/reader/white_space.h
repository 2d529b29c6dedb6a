// The white space of the reader: the locale's space class for bytes 0x01-0x7F;
// a byte of 0x80 or above is never white space, whatever the locale says.
#pragma once

#include <ctype.h>

#include <cctype>

namespace vorex::reader {

// The space class of the locale in force, looked up once for a whole scan.
class WhiteSpace {
public:
    bool operator()(char c) const noexcept {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0 || b >= 0x80) return false;
#if defined(__GLIBC__)
        // The table behind glibc's own isspace macro, without the calls.
        return (table_[b] & _ISspace) != 0;
#else
        return std::isspace(b) != 0;
#endif
    }

    const char *skip(const char *p) const noexcept {
        while ((*this)(*p)) ++p;
        return p;
    }

private:
#if defined(__GLIBC__)
    const unsigned short *table_ = *__ctype_b_loc();
#endif
};

}  // namespace vorex::reader
