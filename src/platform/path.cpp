#include "vorex/platform/path.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kRootPrefix[] = "/";

char *g_prefix = nullptr;  // our copy; null: the root

}  // namespace

const char *path_kestova_prefix(void) { return g_prefix ? g_prefix : kRootPrefix; }

void path_set_kestova_prefix(const char *prefix) {
    if (!prefix || !*prefix) {
        std::free(g_prefix);
        g_prefix = nullptr;
        return;
    }
    // Without memory the prefix in force stays, so callers never see a dangling text.
    char *copy = strdup(prefix);
    if (!copy) return;
    std::free(g_prefix);
    g_prefix = copy;
}
