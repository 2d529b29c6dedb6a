/* A C11 program built against an installed tree: loads the definition tree
   given as argv[1], finds a daemon by its user-interface name, prints its pid
   file, decodes a permission text and lists the daemon's tag through a bit map.
   usage: consumer_c ROOT [DAEMON [PERMISSIONS]] */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

int main(int argc, char **argv) {
    if (argc < 2 || argc > 4) {
        fprintf(stderr, "usage: %s ROOT [DAEMON [PERMISSIONS]]\n", argv[0]);
        return 2;
    }
    const char *daemon = argc > 2 ? argv[2] : "routing";
    const char *text = argc > 3 ? argv[3] : "configure control,edit";
    path_set_kestova_prefix(argv[1]);

    const dct_t *d = daemon_control_find(daemon);
    if (!d) {
        fprintf(stderr, "%s: no daemon %s below %s\n", argv[0], daemon, argv[1]);
        return 1;
    }
    printf("daemon %s: tag %s\n", daemon, dct_tag(d));
    printf("pid file: %s\n", dct_pidfile(d));

    require_init();
    uint64_t mask = 0;
    const char *unmatched = require_set_permbits(text, &mask);
    if (unmatched) {
        fprintf(stderr, "%s: no permission %s\n", argv[0], unmatched);
        return 1;
    }
    char names[512];
    require_bits_encode(names, sizeof names, mask);
    size_t n = strlen(names);
    if (n > 0 && names[n - 1] == ' ') names[n - 1] = '\0'; /* each name ends in a blank */
    printf("permissions \"%s\": 0x%016" PRIx64 " = %s\n", text, mask, names);
    printf("library %s\n", daemon_control_build_info.version);

    bitmap_t *sel = bitmap_alloc(DCT_TABLE_SIZE);
    if (!sel) return 1;
    bitmap_set(sel, dct_index(d));
    daemon_control_names(sel, names, sizeof names);
    bitmap_free(sel);
    n = strlen(names);
    if (n > 0 && names[n - 1] == ' ') names[n - 1] = '\0';
    printf("selected: %s\n", names);
    return 0;
}
