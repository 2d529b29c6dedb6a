// dctl check over the fuzzed bytes as one definition file: the element walk and
// every rule, with both field maps and the product table of the library. The
// reserved-constant probe forks, so it stays off here.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "checker/checker.h"
#include "checker/diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    dctl::Checker checker(false);
    checker.check_text("fuzz.dml", std::string_view(reinterpret_cast<const char *>(data), size));
    // Every problem has a message and, unless the input could not be read, a place.
    for (const dctl::Diagnostic &d : checker.diagnostics().list())
        if (d.message.empty()) __builtin_trap();
    return 0;
}
