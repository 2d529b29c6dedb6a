#include <cstdlib>

#include "daemon/records.h"

namespace vorex::daemon {

void dct_free(dct_t *d) noexcept {
    if (!d) return;
#define VOREX_TEXT_FIELD(field) std::free(d->field);
#include "record_text_fields.inc"
#undef VOREX_TEXT_FIELD
    std::free(d->dc_products);
    while (d->dc_init_passthru)
        dc_init_passthru_remove(&d->dc_init_passthru, &d->dc_init_passthru_tail,
                                d->dc_init_passthru);
    std::free(d);
}

}  // namespace vorex::daemon
