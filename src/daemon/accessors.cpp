#include "vorex/daemon_control.h"

// Accessors that read one field as it stands.
// clang-format off
#define VOREX_NUMBER_ACCESSORS(X)                                                 \
    X(dct_ext_id,              dc_ext_id)                                         \
    X(dct_pid,                 dc_pid)                                            \
    X(dct_tnpport,             dc_tnp_port)
// clang-format on

#define VOREX_TEXT_ACCESSOR(name, field) \
    const char *name(const dct_t *d) noexcept { return d->field; }
#include "record_text_fields.inc"
#undef VOREX_TEXT_ACCESSOR

#define VOREX_NUMBER_ACCESSOR(name, field) \
    int32_t name(const dct_t *d) noexcept { return d->field; }
VOREX_NUMBER_ACCESSORS(VOREX_NUMBER_ACCESSOR)
#undef VOREX_NUMBER_ACCESSOR

#define VOREX_FLAG(element, bit, name) \
    int32_t name(const dct_t *d) noexcept { return (d->dc_flags & (bit)) ? 1 : 0; }
#include "daemon_flags.inc"
#undef VOREX_FLAG

const uint8_t *dct_product_mask(const dct_t *d) noexcept { return d->dc_products; }

// The only accessor that accepts a null record.
int32_t dct_index(const dct_t *d) noexcept { return d ? d->dc_index : 0; }

// Any fixed pid, negative ones included.
int32_t dct_is_fixed_pid(const dct_t *d) noexcept { return d->dc_pid != 0 ? 1 : 0; }

// Any bit of the group, not one flag.
int32_t dct_is_mode_present(const dct_t *d) noexcept {
    return (d->dc_flags & DCT_F_MODE_MASK) ? 1 : 0;
}
int32_t dct_is_role_present(const dct_t *d) noexcept {
    return (d->dc_flags & DCT_F_ROLE_MASK) ? 1 : 0;
}
