/*
 * Builds the escaped path byte by byte, so a multi-byte character becomes several %XX groups.
 */
#include "writers/uri_escape.h"

#include <cctype>

namespace dctl {

std::string uri_escape(std::string_view path) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that c >> 4 stays within kDigits for bytes above 0x7F.
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::string_view("/-._~").find(char(c)) != std::string_view::npos) {
            out += char(c);
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 0xF];
        }
    }
    return out;
}

}  // namespace dctl
