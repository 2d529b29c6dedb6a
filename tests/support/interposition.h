// For test programs that define functions of the C library or the platform
// themselves, so that the libraries' calls reach them through the dynamic
// linker.
#pragma once

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// The program is built with hidden visibility: its definitions must be
// exported to take the place of the libraries' own.
#define VOREX_EXPORTED __attribute__((visibility("default")))

namespace vorex::test {

// The definition that the program's own takes the place of.
template <class F>
F next_definition(const char *name) {
    void *f = dlsym(RTLD_NEXT, name);
    if (!f) {
        std::fprintf(stderr, "no %s after the test program's own\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

}  // namespace vorex::test

#define VOREX_NEXT(fn) static const auto next_##fn = vorex::test::next_definition<decltype(&fn)>(#fn)

// Defines syslog, vsyslog and the fortified __syslog_chk of the program, each
// handing note(priority, text) the formatted line (cut at 2047 bytes).
#define VOREX_SYSLOG_TO(note)                                                   \
    extern "C" {                                                                \
    VOREX_EXPORTED void vsyslog(int priority, const char *fmt, va_list ap) {    \
        char text[2048];                                                        \
        std::vsnprintf(text, sizeof text, fmt, ap);                             \
        note(priority, text);                                                   \
    }                                                                           \
    VOREX_EXPORTED void syslog(int priority, const char *fmt, ...) {            \
        va_list ap;                                                             \
        va_start(ap, fmt);                                                      \
        vsyslog(priority, fmt, ap);                                             \
        va_end(ap);                                                             \
    }                                                                           \
    VOREX_EXPORTED void __syslog_chk(int priority, int, const char *fmt, ...) { \
        va_list ap;                                                             \
        va_start(ap, fmt);                                                      \
        vsyslog(priority, fmt, ap);                                             \
        va_end(ap);                                                             \
    }                                                                           \
    }
