#include <cstring>

#include "reader/white_space.h"
#include "vorex/daemon_control.h"

using vorex::reader::is_white_space;
using vorex::reader::skip_white_space;

char *parse_str_trim(char *text) noexcept {
    if (!text) return nullptr;
    char *p = skip_white_space(text);
    const size_t len = std::strlen(p);
    if (len < 2) return p;
    char *last = p + len - 1;
    while (last > p && is_white_space(*last)) --last;
    last[1] = '\0';
    return p;
}
