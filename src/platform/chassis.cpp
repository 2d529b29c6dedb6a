#include "vorex/platform/chassis.h"

namespace {

chassis_state_t g_state{};  // all 0 until set

}  // namespace

// Each query answers its field of the state: the query's name without its prefix.
// clang-format off
#define VOREX_CHASSIS_QUERIES(X)                                   \
    X(nmchassis_get_protocol_group,    get_protocol_group)          \
    X(nmchassis_is_re_protocol_master, is_re_protocol_master)       \
    X(nmchassis_is_re_protocol_backup, is_re_protocol_backup)       \
    X(nmchassis_is_re_protocol_blank,  is_re_protocol_blank)        \
    X(nmchassis_is_lcc,                is_lcc)                      \
    X(mcontrol_is_global_chassis,      is_global_chassis)           \
    X(mcontrol_re_is_master,           re_is_master)                \
    X(mcontrol_re_is_backup,           re_is_backup)                \
    X(mcontrol_is_fpc,                 is_fpc)
// clang-format on

#define VOREX_CHASSIS_QUERY(query, field) \
    int32_t query(void) { return g_state.field; }
VOREX_CHASSIS_QUERIES(VOREX_CHASSIS_QUERY)
#undef VOREX_CHASSIS_QUERY

void chassis_state_set(const chassis_state_t *st) { g_state = st ? *st : chassis_state_t{}; }

// Every field has its query and nothing else lives in the state.
#define VOREX_CHASSIS_COUNT(query, field) +1
static_assert(sizeof(chassis_state_t) ==
              sizeof(int32_t) * (0 VOREX_CHASSIS_QUERIES(VOREX_CHASSIS_COUNT)));
#undef VOREX_CHASSIS_COUNT
