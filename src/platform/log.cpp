#include "vorex/platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void write_to_stderr(int32_t, const char *message) { std::fprintf(stderr, "vorex: %s\n", message); }

logging_sink_fn g_sink = write_to_stderr;

// Sinks get the message without its line end; the default sink adds its own.
void cut_line_end(char *message, size_t len) {
    while (len && (message[len - 1] == '\n' || message[len - 1] == '\r')) message[--len] = '\0';
}

}  // namespace

void logging(int32_t level, const char *fmt, ...) {
    if (!fmt) return;
    char local[1024];
    va_list ap, again;
    va_start(ap, fmt);
    va_copy(again, ap);
    int n = std::vsnprintf(local, sizeof local, fmt, ap);
    va_end(ap);
    if (n < 0) {
        va_end(again);
        return;
    }
    char *message = local;
    size_t len = static_cast<size_t>(n);
    if (len >= sizeof local) {
        // A long message goes out whole when memory allows, cut otherwise.
        auto *whole = static_cast<char *>(std::malloc(len + 1));
        if (whole) {
            std::vsnprintf(whole, len + 1, fmt, again);
            message = whole;
        } else {
            len = sizeof local - 1;
        }
    }
    va_end(again);
    cut_line_end(message, len);
    g_sink(level, message);
    if (message != local) std::free(message);
}

void logging_set_sink(logging_sink_fn sink) { g_sink = sink ? sink : write_to_stderr; }
