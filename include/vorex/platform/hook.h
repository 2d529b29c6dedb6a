/* Platform hooks: named questions that other installed software may answer. */
#ifndef VOREX_PLATFORM_HOOK_H
#define VOREX_PLATFORM_HOOK_H

#include <stdint.h>

#ifndef VOREX_API
#define VOREX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define PH_ARG_INT  6   /* value: an int */
#define PH_ARG_PTR  11  /* value: a pointer to a record or to storage of the caller */
#define PH_ARG_STR  13  /* value: a NUL-terminated text */
#define PH_ARG_PATH 14  /* value: a NUL-terminated path */

/* One argument. A list ends with an entry whose words are all zero. */
typedef struct platform_hook_arg {
    uint32_t type;
    const char *name;
    uintptr_t value;
    uintptr_t zero;
} platform_hook_arg_t;

/* A hook: reads the list (lent for the call) and may set *reply (reply may be null).
   0 means the hook answered; the meaning of other results is the caller's. */
typedef int32_t (*platform_hook_fn)(const platform_hook_arg_t *args, int32_t *reply);

/* Upper bound of the count that platform_hook_vcall accepts. */
#define PH_VCALL_MAX_ARGS 16

VOREX_API int32_t platform_hooks_init(const char *provider);

/* Calls the hook registered under name; nonzero when there is none. */
VOREX_API int32_t platform_hook_call(const char *name, platform_hook_arg_t *args, int32_t *reply);

/* count triples (uint32_t type, const char *name, value), the value an int for
   PH_ARG_INT and a pointer otherwise, then int32_t *reply. Packs them into a list
   and goes through platform_hook_call. A count below 0 or above
   PH_VCALL_MAX_ARGS answers nonzero without calling anything. */
VOREX_API int32_t platform_hook_vcall(const char *name, int32_t count, ...);

/* Controls of the stand-in. Registering under a name already taken replaces the
   hook; a null fn removes it. The name is copied. Result 0, nonzero without memory. */
VOREX_API int32_t platform_hook_register(const char *name, platform_hook_fn fn);
VOREX_API void platform_hook_clear(void);

#ifdef __cplusplus
}
#endif

#endif
