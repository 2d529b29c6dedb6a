/* Reads one definition file with a field map of its own and prints what it read:
   the reader is a general element reader, not only the daemon table's. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "vorex/daemon_control.h"

struct entry {
    char *name;
    char *binary;
    char *product;
    uint32_t modes;
};

#define MAX_ENTRIES 255
static struct entry entries[MAX_ENTRIES];
static int entry_count;
static char *file_package;

static int32_t entry_open(const field_map_t *row, elem_frame_t *frame) {
    (void)row;
    if (entry_count == MAX_ENTRIES) return 1;
    frame->usr_data = &entries[entry_count++];
    return 0;
}

#define AT(field) (uint32_t) offsetof(struct entry, field)
static const field_map_t entry_map[] = {
    /* tag                     offset        mask            handler        arg */
    {"daemon-entry",           0,            ELP_MASK_OPEN,  entry_open,    0},
    {"name",                   AT(name),     ELP_MASK_CLOSE, parse_string,  0},
    {"binary",                 AT(binary),   ELP_MASK_CLOSE, parse_string,  0},
    {"product",                AT(product),  ELP_MASK_CLOSE, parse_string,  0},
    {"mode-protocol-master",   AT(modes),    ELP_MASK_CLOSE, parse_flags,   0x1},
    {"mode-protocol-backup",   AT(modes),    ELP_MASK_CLOSE, parse_flags,   0x2},
    {"default-package",        0,            ELP_MASK_CLOSE, parse_gstring, (uintptr_t)&file_package},
    {NULL,                     0,            0,              NULL,          0},
};

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE.dml\n", argv[0]);
        return 2;
    }
    int32_t result = dct_parse_xml(argv[1], "daemon-table", entry_map);
    printf("%s: %s, %d entries, default package %s\n", argv[1],
           result ? "read to its end" : "not read to its end", entry_count,
           file_package ? file_package : "(none)");
    for (int i = 0; i < entry_count; ++i) {
        const struct entry *e = &entries[i];
        printf("  %-12s binary %-28s products %-24s%s%s\n", e->name ? e->name : "?",
               e->binary ? e->binary : "(default)", e->product ? e->product : "(all)",
               e->modes & 0x1 ? " protocol-master" : "", e->modes & 0x2 ? " protocol-backup" : "");
        free(e->name);
        free(e->binary);
        free(e->product);
    }
    free(file_package);
    return result ? 0 : 1;
}
