#include "vorex/daemon_control.h"

// Accessors that read one field as it stands.
// clang-format off
#define VOREX_TEXT_ACCESSORS(X)                                                   \
    X(dct_tag,                 dc_tag)                                            \
    X(dct_alias,               dc_alias)                                          \
    X(dct_exec_name,           dc_exec_name)                                      \
    X(dct_name,                dc_description)                                    \
    X(dct_help,                dc_description)                                    \
    X(dct_pid_name,            dc_pid_name)                                       \
    X(dct_binary,              dc_binary)                                         \
    X(dct_config,              dc_config)                                         \
    X(dct_package,             dc_package)                                        \
    X(dct_init_args,           dc_init_args)                                      \
    X(dct_dyndb_commit,        dc_dyndb_commit)                                   \
    X(dct_propagation_commit,  dc_propagation_commit)                             \
    X(dct_protocol_mastership, dc_protocol_mastership)                            \
    X(dct_chassis_mastership,  dc_chassis_mastership)                             \
    X(dct_gres,                dc_gres)                                           \
    X(dct_commit_check,        dc_commit_check)

#define VOREX_NUMBER_ACCESSORS(X)                                                 \
    X(dct_ext_id,              dc_ext_id)                                         \
    X(dct_pid,                 dc_pid)                                            \
    X(dct_tnpport,             dc_tnp_port)
// clang-format on

extern "C" {

#define VOREX_TEXT_ACCESSOR(name, field) \
    VOREX_API const char *name(const dct_t *d) { return d->field; }
VOREX_TEXT_ACCESSORS(VOREX_TEXT_ACCESSOR)
#undef VOREX_TEXT_ACCESSOR

#define VOREX_NUMBER_ACCESSOR(name, field) \
    VOREX_API int32_t name(const dct_t *d) { return d->field; }
VOREX_NUMBER_ACCESSORS(VOREX_NUMBER_ACCESSOR)
#undef VOREX_NUMBER_ACCESSOR

#define VOREX_FLAG(element, bit, name) \
    VOREX_API int32_t name(const dct_t *d) { return (d->dc_flags & (bit)) ? 1 : 0; }
#include "daemon/flags.inc"
#undef VOREX_FLAG

VOREX_API const uint8_t *dct_product_mask(const dct_t *d) { return d->dc_products; }

// The only accessor that accepts a null record.
VOREX_API int32_t dct_index(const dct_t *d) { return d ? d->dc_index : 0; }

// Any fixed pid, negative ones included.
VOREX_API int32_t dct_is_fixed_pid(const dct_t *d) { return d->dc_pid != 0 ? 1 : 0; }

// Any bit of the group, not one flag.
VOREX_API int32_t dct_is_mode_present(const dct_t *d) {
    return (d->dc_flags & DCT_F_MODE_MASK) ? 1 : 0;
}
VOREX_API int32_t dct_is_role_present(const dct_t *d) {
    return (d->dc_flags & DCT_F_ROLE_MASK) ? 1 : 0;
}

}  // extern "C"
