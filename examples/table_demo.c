/* Loads the daemon table of a definition tree and prints, for each daemon, its
   pid-file path, management-socket name and whether it may run in the chassis
   state given on the command line.

   usage: table_demo PREFIX [group=N,protocol-master=N,re-master=N,...] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vorex/daemon_control.h"
#include "vorex/platform/chassis.h"
#include "vorex/platform/path.h"

struct state_key {
    const char *key;
    size_t offset;
};

static const struct state_key state_keys[] = {
    /* key                 field of chassis_state_t */
    {"group",              offsetof(chassis_state_t, get_protocol_group)},
    {"protocol-master",    offsetof(chassis_state_t, is_re_protocol_master)},
    {"protocol-backup",    offsetof(chassis_state_t, is_re_protocol_backup)},
    {"protocol-blank",     offsetof(chassis_state_t, is_re_protocol_blank)},
    {"lcc",                offsetof(chassis_state_t, is_lcc)},
    {"global-chassis",     offsetof(chassis_state_t, is_global_chassis)},
    {"re-master",          offsetof(chassis_state_t, re_is_master)},
    {"re-backup",          offsetof(chassis_state_t, re_is_backup)},
    {"fpc",                offsetof(chassis_state_t, is_fpc)},
};

static int parse_state(char *text, chassis_state_t *st) {
    for (char *item = strtok(text, ","); item; item = strtok(NULL, ",")) {
        char *eq = strchr(item, '=');
        if (!eq) return -1;
        *eq = '\0';
        size_t i = 0;
        while (i < sizeof state_keys / sizeof state_keys[0] && strcmp(state_keys[i].key, item) != 0) ++i;
        if (i == sizeof state_keys / sizeof state_keys[0]) return -1;
        *(int32_t *)((char *)st + state_keys[i].offset) = (int32_t)strtol(eq + 1, NULL, 0);
    }
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s PREFIX [group=N,re-master=N,...]\n", argv[0]);
        return 2;
    }
    chassis_state_t st = {0};
    if (argc == 3 && parse_state(argv[2], &st) != 0) {
        fprintf(stderr, "%s: bad chassis state; keys:", argv[0]);
        for (size_t i = 0; i < sizeof state_keys / sizeof state_keys[0]; ++i) fprintf(stderr, " %s", state_keys[i].key);
        fprintf(stderr, "\n");
        return 2;
    }
    chassis_state_set(&st);
    path_set_kestova_prefix(argv[1]);

    int32_t n = daemon_control_max();
    if (n == 0) {
        fprintf(stderr, "%s: no daemon definitions below %s\n", argv[0], argv[1]);
        return 1;
    }
    printf("%d daemons (%d refused for this product)\n", n, dct_unsupported_count);
    printf("%-5s %-10s %-56s %-56s %s\n", "INDEX", "TAG", "PID FILE", "MGMT SOCKET", "MAY RUN");
    for (int32_t i = 0; i < n; ++i) {
        const dct_t *d = daemon_control_find_number(i);
        /* Both names live in result buffers of the library: print each before the next call. */
        printf("%-5d %-10s %-56s ", i, dct_tag(d), dct_pidfile(d));
        printf("%-56s %s\n", dct_mgmt_sock_name(d, 0), dct_allow_peer_daemon(d) ? "yes" : "no");
    }
    return 0;
}
