// UTF-8 sequences, for output that must not pass on broken ones.
#pragma once

#include <cstddef>
#include <string_view>

namespace dctl {

// Length of the well-formed UTF-8 sequence at s[i] (1 for ASCII), or 0 when
// the bytes there are not one (stray, cut, overlong or surrogate).
inline size_t utf8_length(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    if (n == 2 && c < 0xC2) return 0;
    if (n == 3 && c == 0xE0 && byte(i + 1) < 0xA0) return 0;
    if (n == 3 && c == 0xED && byte(i + 1) >= 0xA0) return 0;
    if (n == 4 && c == 0xF0 && byte(i + 1) < 0x90) return 0;
    if (n == 4 && (c > 0xF4 || (c == 0xF4 && byte(i + 1) >= 0x90))) return 0;
    return n;
}

}  // namespace dctl
