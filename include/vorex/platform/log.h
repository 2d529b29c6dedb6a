/* Trace logging. */
#ifndef VOREX_PLATFORM_LOG_H
#define VOREX_PLATFORM_LOG_H

#include <stdint.h>

#ifndef VOREX_API
#define VOREX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Level 0 is an error. The stand-in formats the message and hands it to the
   sink; the default sink writes "vorex: <message>\n" to standard error. */
VOREX_API void logging(int32_t level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

/* Control of the stand-in: null restores the default sink. The message is
   NUL-terminated, without line end, and valid for the call. */
typedef void (*logging_sink_fn)(int32_t level, const char *message);
VOREX_API void logging_set_sink(logging_sink_fn sink);

#ifdef __cplusplus
}
#endif

#endif
