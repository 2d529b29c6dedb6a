#include <cstring>

#include "bounded_text.h"
#include "reader/file_calls.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

int32_t dct_find_xml_file(char *buf, size_t size, const char *dir, const char *file) noexcept {
    if (!buf || size == 0) return 0;
    const char *prefix = path_kestova_prefix();
    // A system at the root puts nothing in front of the directory.
    if (!prefix || std::strcmp(prefix, "/") == 0) prefix = "";
    // "%s%s/%s", cut to size: this runs for every file of every load.
    vorex::BoundedText(buf, size)
        .append(prefix)
        .append(dir ? dir : "")
        .append("/")
        .append(file ? file : "");
    return vorex::reader::file_there(buf) ? 1 : 0;
}
