#include <cstring>

#include "reader/white_space.h"
#include "vorex/daemon_control.h"

char *parse_str_trim(char *text) noexcept {
    if (!text) return nullptr;
    const vorex::reader::WhiteSpace space;
    char *p = const_cast<char *>(space.skip(text));
    const size_t len = std::strlen(p);
    if (len < 2) return p;
    char *last = p + len - 1;
    while (last > p && space(*last)) --last;
    last[1] = '\0';
    return p;
}
