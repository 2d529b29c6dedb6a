#include <cstdlib>

#include "daemon/records.h"

namespace vorex::daemon {

dct_t *dct_new() noexcept {
    auto *d = static_cast<dct_t *>(std::calloc(1, sizeof(dct_t)));
    if (!d) return nullptr;
    d->dc_restart = 1;
    d->dc_system_process = 1;
    d->dc_system_process_failover = 1;
    d->dc_init_passthru_tail = &d->dc_init_passthru;
    return d;
}

}  // namespace vorex::daemon
