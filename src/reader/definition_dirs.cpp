#include <cstdlib>
#include <cstring>

#include "vorex/daemon_control.h"

namespace {

// The last copy made here. The list is exported, so entry 2 may hold a text of
// a caller's that is not ours to release.
char *g_override = nullptr;

}  // namespace

// Entry 2 is the override directory, owned by the list; entry 3 always ends it.
const char *parse_xml_lib_path[4] = {"/usr/lib/dd", "/opt/lib/dd/", nullptr, nullptr};

const char *dct_set_daemon_control_path(const char *dir) noexcept {
    std::free(g_override);
    g_override = dir ? strdup(dir) : nullptr;
    parse_xml_lib_path[2] = g_override;
    return g_override;
}
