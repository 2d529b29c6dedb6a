/* The public headers as a C11 program sees them. */
#include <stdio.h>

#include "layout_checks.h"

int main(void) {
    int failures = use_platform_types();
    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    return failures != 0;
}
