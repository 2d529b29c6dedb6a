/* Prints the permission table of a definition tree: the bit of each row, its
   name, kind and help, then the aggregate masks.
   Usage: print_permissions [install-root] */
#include <inttypes.h>
#include <stdio.h>

#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

static const char *kind(uint32_t flags) {
    if (flags & REQ_FLAG_CONFIGURE) return "control";
    if (flags & REQ_FLAG_VIEW) return "view";
    return "operate";
}

int main(int argc, char **argv) {
    if (argc > 1) path_set_kestova_prefix(argv[1]);
    require_init();
    printf("%-4s %-18s %-26s %-8s %s\n", "bit", "mask", "name", "kind", "help");
    for (int32_t i = 0; i < require_max(); ++i) {
        const require_entry_t *row = require_find_number(i);
        printf("%-4d 0x%016" PRIx64 " %-26s %-8s %s%s\n", (int)i, UINT64_C(1) << i, row->name,
               kind(row->flags), row->help ? row->help : "",
               (row->flags & REQ_FLAG_UI_HIDDEN) ? " (hidden)" : "");
    }
    printf("\n%-28s 0x%016" PRIx64 "\n", "all view", require_all_view);
    printf("%-28s 0x%016" PRIx64 "\n", "all control", require_all_control);
    printf("%-28s 0x%016" PRIx64 "\n", "operational", require_op_config);
    printf("%-28s 0x%016" PRIx64 "\n", "all view but secrets", require_all_view_no_secret);
    printf("%-28s 0x%016" PRIx64 "\n", "all (keyword)", REQ_ALL_BIT);
    printf("%-28s %d\n", "row all-control", (int)require_all_control_index);
    return require_max() > 0 ? 0 : 1;
}
