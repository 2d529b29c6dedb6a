/* Install-root prefix below which the system's files lie. */
#ifndef VOREX_PLATFORM_PATH_H
#define VOREX_PLATFORM_PATH_H

#ifndef VOREX_API
#define VOREX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The install root, "/" when the system lies at the root. The text belongs to
   the service and stays valid until the next path_set_kestova_prefix. */
VOREX_API const char *path_kestova_prefix(void);

/* Control of the stand-in: keeps a copy of prefix; null or "" restores "/". */
VOREX_API void path_set_kestova_prefix(const char *prefix);

#ifdef __cplusplus
}
#endif

#endif
