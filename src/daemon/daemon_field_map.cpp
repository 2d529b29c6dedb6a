#include <bit>
#include <cstddef>
#include <iterator>

#include "daemon/entry_handlers.h"
#include "vorex/daemon_control.h"

namespace {

using namespace vorex::daemon;

#define AT(field) uint32_t(offsetof(dct_t, field))
#define GLOBAL(var) reinterpret_cast<uintptr_t>(&(var))
constexpr uint32_t kOpens = ELP_MASK_OPEN;
constexpr uint32_t kCloses = ELP_MASK_CLOSE;

}  // namespace

// clang-format off
const field_map_t daemon_field_map[] = {
    /* tag                        offset                         mask     handler                  arg                            */
    { "daemon-entry",             0,                             kOpens,  dc_daemon_entry_open,    0                              },
    { "daemon-entry",             0,                             kCloses, dc_daemon_entry_close,   0                              },
    { "daemon-table",             0,                             kCloses, dc_daemon_table_close,   0                              },
    { "default-package",          0,                             kCloses, parse_gstring,           GLOBAL(dct_default_package)    },
    { "default-binary-path",      0,                             kCloses, parse_gstring,           GLOBAL(dct_default_binary_path)},
    { "name",                     AT(dc_tag),                    kCloses, parse_string,            0                              },
    { "constant",                 AT(dc_constant),               kCloses, parse_string,            0                              },
    { "ui-name",                  AT(dc_alias),                  kCloses, parse_string,            0                              },
    { "exec-name",                AT(dc_exec_name),              kCloses, parse_string,            0                              },
    { "description",              AT(dc_description),            kCloses, parse_string,            0                              },
    { "package",                  AT(dc_package),                kCloses, parse_string,            0                              },
    { "pid",                      AT(dc_pid),                    kCloses, parse_int,               0                              },
    { "pid-name",                 AT(dc_pid_name),               kCloses, parse_string,            0                              },
    { "config",                   AT(dc_config),                 kCloses, parse_string,            0                              },
    { "binary",                   AT(dc_binary),                 kCloses, parse_string,            0                              },
    { "external-id",              AT(dc_ext_id),                 kCloses, parse_ext_id,            0                              },
    { "init-args",                AT(dc_init_args),              kCloses, parse_string,            0                              },
    { "dyndb-commit",             AT(dc_dyndb_commit),           kCloses, parse_string,            0                              },
    { "propagation-commit",       AT(dc_propagation_commit),     kCloses, parse_string,            0                              },
    { "protocol-mastership",      AT(dc_protocol_mastership),    kCloses, parse_string,            0                              },
    { "chassis-mastership",       AT(dc_chassis_mastership),     kCloses, parse_string,            0                              },
    { "gres",                     AT(dc_gres),                   kCloses, parse_string,            0                              },
    { "restart",                  AT(dc_restart),                kCloses, parse_visibility,        0                              },
    { "system-process",           AT(dc_system_process),         kCloses, parse_visibility,        0                              },
    { "system-process-failover",  AT(dc_system_process_failover),kCloses, parse_visibility,        0                              },
    { "product",                  AT(dc_products),               kCloses, parse_product,           0                              },
#define VOREX_FLAG(element, bit, accessor) \
    { element,                    AT(dc_flags),                  kCloses, parse_flags,             bit                            },
#include "daemon_flags.inc"
#undef VOREX_FLAG
    { "init-passthru",            0,                             kOpens,  dc_init_passthru_open,   0                              },
    { "init-passthru",            0,                             kCloses, dc_init_passthru_close,  0                              },
    { "init-product",             AT(dc_init_passthru),          kCloses, parse_init_passthru,     0                              },
    { "init-line",                AT(dc_init_passthru),          kCloses, parse_init_passthru,     0                              },
    { "commit-check",             AT(dc_commit_check),           kCloses, parse_string,            0                              },
    { nullptr,                    0,                             0,       nullptr,                 0                              },
};
// clang-format on

namespace {

constexpr uint32_t kFlagBits[] = {
#define VOREX_FLAG(element, bit, accessor) bit,
#include "daemon_flags.inc"
#undef VOREX_FLAG
};

// One bit per element, no bit twice, every bit but 0x8 and the top one.
constexpr bool flag_bits_cover_the_word() {
    uint32_t all = 0;
    for (uint32_t bit : kFlagBits) {
        if (!std::has_single_bit(bit) || (all & bit)) return false;
        all |= bit;
    }
    return all == 0x7FFFFFF7u;
}
static_assert(std::size(kFlagBits) == 30, "thirty flag elements");
static_assert(flag_bits_cover_the_word());

}  // namespace

static_assert(std::size(daemon_field_map) == 61 + 1, "61 rows and the end row");
