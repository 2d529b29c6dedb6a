#include <cstdlib>
#include <cstring>

#include "vorex/daemon_control.h"

extern "C" {

// Entry 2 is the override directory, owned by the list; entry 3 always ends it.
const char *parse_xml_lib_path[4] = {"/usr/lib/dd", "/opt/lib/dd/", nullptr, nullptr};

VOREX_API const char *dct_set_daemon_control_path(const char *dir) {
    std::free(const_cast<char *>(parse_xml_lib_path[2]));
    parse_xml_lib_path[2] = dir ? strdup(dir) : nullptr;
    return parse_xml_lib_path[2];
}

}  // extern "C"
