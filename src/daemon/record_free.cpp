#include <cstdlib>

#include "daemon/record_fields.h"
#include "daemon/records.h"

namespace vorex::daemon {

void dct_free(dct_t *d) noexcept {
    if (!d) return;
#define VOREX_FREE_TEXT(field) std::free(d->field);
    VOREX_RECORD_TEXT_FIELDS(VOREX_FREE_TEXT)
#undef VOREX_FREE_TEXT
    std::free(d->dc_products);
    while (d->dc_init_passthru)
        dc_init_passthru_remove(&d->dc_init_passthru, &d->dc_init_passthru_tail,
                                d->dc_init_passthru);
    std::free(d);
}

}  // namespace vorex::daemon
