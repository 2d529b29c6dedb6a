#include <cstdio>

#include "vorex/daemon_control.h"

namespace {

const char *text_or_empty(const char *s) { return s ? s : ""; }

}  // namespace

int dct_print(const dct_t *d) noexcept {
    if (!d) return std::printf("Null dct\n");
    std::printf("name %s\n", text_or_empty(d->dc_tag));
    std::printf("  alias:%s\n", text_or_empty(d->dc_alias));
    std::printf("  name:%s\n", text_or_empty(d->dc_description));
    std::printf("  ext-id: %d\n", d->dc_ext_id);
    std::printf("  binary: %s\n", text_or_empty(d->dc_binary));
    std::printf("  config: %s\n", text_or_empty(d->dc_config));
    std::printf("  fixed pid: %s\n", d->dc_pid != 0 ? "fixed" : "no");
    std::printf("  package: %s\n", text_or_empty(d->dc_package));
    std::printf("  flags: %#x\n", d->dc_flags);
    // The caller gets what the last line's printf returned.
    return std::printf("\n");
}
