#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

extern "C" VOREX_API int32_t dct_find_xml_file(char *buf, size_t size, const char *dir,
                                               const char *file) {
    if (!buf || size == 0) return 0;
    const char *prefix = path_kestova_prefix();
    // A system at the root puts nothing in front of the directory.
    if (!prefix || std::strcmp(prefix, "/") == 0) prefix = "";
    // "%s%s/%s", cut to size as snprintf cuts it, without the format machinery:
    // this runs for every file of every load.
    size_t used = 0;
    for (const char *part : {prefix, dir ? dir : "", "/", file ? file : ""}) {
        const size_t len = std::min(std::strlen(part), size - 1 - used);
        std::memcpy(buf + used, part, len);
        used += len;
    }
    buf[used] = '\0';
    struct stat st;
    return stat(buf, &st) == 0 ? 1 : 0;
}
