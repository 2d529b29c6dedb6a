/* Chassis and mastership state of this routing engine. */
#ifndef VOREX_PLATFORM_CHASSIS_H
#define VOREX_PLATFORM_CHASSIS_H

#include <stdint.h>

#ifndef VOREX_API
#define VOREX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

VOREX_API int32_t nmchassis_get_protocol_group(void);
VOREX_API int32_t nmchassis_is_re_protocol_master(void);
VOREX_API int32_t nmchassis_is_re_protocol_backup(void);
VOREX_API int32_t nmchassis_is_re_protocol_blank(void);
VOREX_API int32_t nmchassis_is_lcc(void);
VOREX_API int32_t mcontrol_is_global_chassis(void);
VOREX_API int32_t mcontrol_re_is_master(void);
VOREX_API int32_t mcontrol_re_is_backup(void);
VOREX_API int32_t mcontrol_is_fpc(void);

/* What the stand-in answers: one field per query, all 0 until set. */
typedef struct chassis_state {
    int32_t get_protocol_group;
    int32_t is_re_protocol_master;
    int32_t is_re_protocol_backup;
    int32_t is_re_protocol_blank;
    int32_t is_lcc;
    int32_t is_global_chassis;
    int32_t re_is_master;
    int32_t re_is_backup;
    int32_t is_fpc;
} chassis_state_t;

/* Control of the stand-in: copies *st; null resets every answer to 0. */
VOREX_API void chassis_state_set(const chassis_state_t *st);

#ifdef __cplusplus
}
#endif

#endif
