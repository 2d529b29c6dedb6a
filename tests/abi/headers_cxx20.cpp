// The public headers as a C++20 program sees them.
#include <cstdio>

#include "layout_checks.h"

int main() {
    int failures = use_platform_types();
    if (failures) std::fprintf(stderr, "%d checks failed\n", failures);
    return failures != 0;
}
